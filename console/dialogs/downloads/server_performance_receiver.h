#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance_reader.h"
#include "control_client/connection/custom_command_receiver.h"

// The receiver of the streamed answer to "getPerformance": a reply document whose `response`
// gives CounterType, RecordsCount and PayloadSize, then PayloadSize bytes of records packed
// little-endian, possibly in many pieces:
//   type 0 (data counters), 28 bytes: time 8 @0, operations per second 4 @8, read bandwidth
//          8 @12, write bandwidth 8 @20
//   type 1 (system counters), 18 bytes: time 8 @0, processor load 1 @8, memory load 1 @9,
//          memory in use 8 @10
// The header is checked before any room is made: a PayloadSize other than RecordsCount times
// the record size, or more than kMaxRecords records, refuses the answer. Its announced bytes
// are still read to their end, and dropped, so the connection stays in step; the answer then
// holds no records and Refused() is true.
//
// Owned by ServerPerformance and reused by each query, which resets it first. No lock: the
// control client fills it on the thread that sends the command, and it is read afterwards.
class ServerPerformanceReceiver : public ICustomCommandReceiver, public IServerPerformanceReader {
 public:
  static constexpr uint32_t kDataCounters = 0;
  static constexpr uint32_t kSystemCounters = 1;
  static constexpr uint32_t kDataRecordSize = 28;
  static constexpr uint32_t kSystemRecordSize = 18;
  // A day of one sample a second: the most records one answer may hold.
  static constexpr uint32_t kMaxRecords = 86400;

  ServerPerformanceReceiver() = default;
  ~ServerPerformanceReceiver() override = default;
  ServerPerformanceReceiver(const ServerPerformanceReceiver&) = delete;
  ServerPerformanceReceiver& operator=(const ServerPerformanceReceiver&) = delete;

  // Not completed, nothing received, no records, not refused; the header's values stay until
  // the next header.
  void Reset();

  // ICustomCommandReceiver.
  bool OnData(const std::uint8_t* bytes, std::size_t count) override;
  // Takes the header; an answer without a `response` document leaves the header's values.
  bool OnReply(const std::string& xmlText) override;
  bool IsComplete() override { return completed_; }
  bool IsReady() override { return true; }
  void Finish() override {}

  // IServerPerformanceReader.
  int32_t GetRecordsCount() const override;
  bool GetRecord(uint32_t index, ServerPerformanceDescriptor& sample) const override;

  // The header's sizes disagreed or claimed too much: nothing was kept.
  bool Refused() const { return refused_; }
  int32_t GetCounterType() const { return counterType_; }

 private:
  struct DataRecord {
    uint64_t time, readBandwidth, writeBandwidth;
    uint32_t iops;
  };
  struct SystemRecord {
    uint64_t time, memoryUsed;
    uint8_t cpuLoad, memoryLoad;
  };
  void Parse(const std::uint8_t* bytes, std::size_t count);

  bool completed_ = false;
  int32_t counterType_ = 0;
  int32_t recordsCount_ = 0;
  uint32_t payloadSize_ = 0;
  std::map<uint32_t, SystemRecord> systemRecords_;
  std::map<uint32_t, DataRecord> dataRecords_;
  std::vector<std::uint8_t> assembly_;  // a payload that came in pieces, while it comes
  uint32_t received_ = 0;
  bool refused_ = false;
};
