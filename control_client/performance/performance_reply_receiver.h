#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control_client/connection/custom_command_receiver.h"

// One sample of a performance answer. A data record (counter type 0) fills the time, iops and
// the two bandwidths; a system record (type 1) the time, the two loads and the memory in use.
struct PerformanceRecord {
  int64_t time = 0;             // Unix seconds
  int32_t iops = 0;             // operations per second, as the wire's signed 32 bits
  uint64_t readBandwidth = 0;   // bytes per second
  uint64_t writeBandwidth = 0;  // bytes per second
  uint8_t cpuLoad = 0;          // percent
  uint8_t memoryLoad = 0;       // percent
  uint64_t memoryUsed = 0;
};

// The receiver of the streamed answer to "getPerformance": a reply document whose `response`
// gives CounterType, RecordsCount and PayloadSize, then PayloadSize bytes of records packed
// little-endian, possibly in many pieces:
//   type 0 (data counters), 28 bytes: time 8 @0, operations per second 4 @8, read bandwidth
//          8 @12, write bandwidth 8 @20
//   type 1 (system counters), 18 bytes: time 8 @0, processor load 1 @8, memory load 1 @9,
//          memory in use 8 @10
// The header is checked before any room is made: a negative count or size, a PayloadSize other
// than RecordsCount times the record size, or more than kMaxRecords records refuses the answer.
// Its announced bytes are still read to their end, and dropped, so the connection stays in
// step; the answer then holds no records and Refused() is true. A refused header announcing
// more bytes than a day of samples can take is not read at all (IsReady is false, and the
// client gives up the connection). A counter type without records keeps nothing either.
//
// The control client fills it on the thread that sends the command; it is read afterwards. No
// lock. Reset before each query.
class PerformanceReplyReceiver : public ICustomCommandReceiver {
 public:
  static constexpr int32_t kDataCounters = 0;
  static constexpr int32_t kSystemCounters = 1;
  static constexpr uint32_t kDataRecordSize = 28;
  static constexpr uint32_t kSystemRecordSize = 18;
  // A day of one sample a second: the most records one answer may hold.
  static constexpr uint32_t kMaxRecords = 86400;
  // The most payload bytes a refused answer is read for.
  static constexpr uint32_t kMaxPayloadRead = kMaxRecords * kDataRecordSize;

  PerformanceReplyReceiver() = default;
  ~PerformanceReplyReceiver() override = default;
  PerformanceReplyReceiver(const PerformanceReplyReceiver&) = delete;
  PerformanceReplyReceiver& operator=(const PerformanceReplyReceiver&) = delete;

  // Not completed, nothing received, no records, not refused; the header's values stay until
  // the next header.
  void Reset();

  // ICustomCommandReceiver.
  bool OnData(const std::uint8_t* bytes, std::size_t count) override;
  // Takes the header; an answer without a `response` document announces nothing and completes.
  bool OnReply(const std::string& xmlText) override;
  bool IsComplete() override { return completed_; }
  bool IsReady() override { return !refused_ || payloadSize_ <= kMaxPayloadRead; }
  void Finish() override {}

  // The records of the answer, in the order the server sent them.
  const std::vector<PerformanceRecord>& Records() const { return records_; }
  // The header's sizes disagreed or claimed too much: nothing was kept.
  bool Refused() const { return refused_; }
  int32_t GetCounterType() const { return counterType_; }
  int32_t GetAnnouncedRecords() const { return recordsCount_; }
  uint32_t GetPayloadSize() const { return payloadSize_; }

 private:
  void Parse(const std::uint8_t* bytes, std::size_t count);

  bool completed_ = false;
  int32_t counterType_ = 0;
  int32_t recordsCount_ = 0;
  uint32_t payloadSize_ = 0;
  std::vector<PerformanceRecord> records_;
  std::vector<std::uint8_t> assembly_;  // a payload that came in pieces, while it comes
  uint32_t received_ = 0;
  bool refused_ = false;
};
