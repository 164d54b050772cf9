// Command records for the reservation tests: a client command with its own CDB, data buffer
// and sense buffer, builders for the commands the reservation object answers, and the outcome
// of running one (finished here or not, SCSI status, sense).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane::testing {

class TestCommand {
 public:
  TestCommand(std::initializer_list<uint8_t> cdb, std::vector<uint8_t> data = {})
      : data_(std::move(data)) {
    std::memset(&record_, 0, sizeof record_);
    size_t i = 0;
    for (uint8_t byte : cdb) record_.m_Cdb[i++] = byte;
    record_.CdbLength = uint8_t(cdb.size());
    record_.m_DataTransferLength = uint32_t(data_.size());
  }
  TestCommand(const TestCommand& other) : record_(other.record_), data_(other.data_) {}
  TestCommand& operator=(const TestCommand&) = delete;

  // The record with its buffers in place (they live in this object).
  ssc::LUMIVANE_SCSI_COMMAND* get() {
    record_.m_Length = ssc::kScsiCommandLength;
    descriptor_ = {uint32_t(data_.size()), 0, data_.empty() ? nullptr : data_.data()};
    record_.m_DataBuffers.Count = data_.empty() ? 0 : 1;
    record_.m_DataBuffers.Buffers = data_.empty() ? nullptr : &descriptor_;
    record_.m_SenseInfoBuffer = sense_;
    record_.m_SenseInfoBufferLength = sizeof sense_;
    return &record_;
  }
  // Sets the transfer length apart from the buffer's size.
  TestCommand& Transfer(uint32_t length) {
    record_.m_DataTransferLength = length;
    return *this;
  }

  const ssc::LUMIVANE_SCSI_COMMAND& record() const { return record_; }
  const std::vector<uint8_t>& data() const { return data_; }
  // The answer: the bytes the command returns.
  std::vector<uint8_t> answer() const {
    return {data_.begin(),
            data_.begin() + std::min<size_t>(data_.size(), record_.m_DataTransferLength)};
  }
  uint8_t sense_key() const { return sense_[2] & 0x0F; }
  uint8_t asc() const { return sense_[12]; }
  uint8_t ascq() const { return sense_[13]; }

 private:
  ssc::LUMIVANE_SCSI_COMMAND record_;
  ssc::BufferDescriptor descriptor_{};
  std::vector<uint8_t> data_;
  uint8_t sense_[18] = {};
};

inline void PutBig(std::vector<uint8_t>& at, size_t offset, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[offset + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

inline uint64_t ReadBig(const std::vector<uint8_t>& at, size_t offset, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[offset + i];
  return value;
}

// PERSISTENT RESERVE OUT with its 24-byte parameter list.
inline TestCommand PrOut(uint8_t action, uint64_t key, uint64_t sark, uint8_t type = 0,
                         uint8_t flags = 0, uint16_t list_length = 24, uint8_t scope = 0) {
  std::vector<uint8_t> list(24, 0);
  PutBig(list, 0, key, 8);
  PutBig(list, 8, sark, 8);
  list[20] = flags;
  return TestCommand({0x5F, action, uint8_t(scope << 4 | type), 0, 0, 0, 0,
                      uint8_t(list_length >> 8), uint8_t(list_length), 0},
                     std::move(list));
}

inline constexpr uint8_t kRegister = 0, kReserve = 1, kRelease = 2, kClear = 3, kPreempt = 4,
                         kPreemptAndAbort = 5, kRegisterIgnore = 6, kRegisterAndMove = 7;
inline constexpr uint8_t kReadKeys = 0, kReadReservation = 1, kReportCapabilities = 2, kReadFullStatus = 3;

inline TestCommand PrIn(uint8_t action, uint16_t allocation) {
  return TestCommand(
      {0x5E, action, 0, 0, 0, 0, 0, uint8_t(allocation >> 8), uint8_t(allocation), 0},
      std::vector<uint8_t>(allocation, 0xEE));
}

// A CDB of the operation code with byte 1 and byte 4 as given (the rest zero).
inline TestCommand Op(uint8_t code, uint8_t byte1 = 0, uint8_t byte4 = 0) {
  return TestCommand({code, byte1, 0, 0, byte4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// How a command ended.
struct Outcome {
  bool finished;  // answered by the reservation object; the caller would not execute it
  uint8_t status = ssc::kScsiGood;
  uint8_t key = 0, asc = 0, ascq = 0;
  bool operator==(const Outcome& other) const {
    if (finished != other.finished) return false;
    if (!finished) return true;
    if (status != other.status) return false;
    return status != ssc::kScsiCheckCondition ||
           (key == other.key && asc == other.asc && ascq == other.ascq);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  if (!outcome.finished) return out << "executed";
  out << "status 0x" << std::hex << int(outcome.status);
  if (outcome.status == ssc::kScsiCheckCondition) {
    out << " sense " << int(outcome.key) << "/" << int(outcome.asc) << "/" << int(outcome.ascq);
  }
  return out << std::dec;
}

inline const Outcome kExecuted{false};
inline const Outcome kGood{true, ssc::kScsiGood};
inline const Outcome kConflict{true, ssc::kScsiReservationConflict};
inline Outcome IllegalRequest(uint8_t asc, uint8_t ascq = 0) {
  return {true, ssc::kScsiCheckCondition, 5, asc, ascq};
}
inline Outcome UnitAttention(uint8_t asc, uint8_t ascq) {
  return {true, ssc::kScsiCheckCondition, 6, asc, ascq};
}

inline Outcome OutcomeOf(bool finished, const TestCommand& command) {
  return {finished, command.record().m_ScsiStatus, command.sense_key(), command.asc(),
          command.ascq()};
}

}  // namespace duplane::testing
