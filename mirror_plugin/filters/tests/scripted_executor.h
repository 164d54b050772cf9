// An executor over an in-memory disk of 512-byte blocks for the filters' tests: it answers READ,
// WRITE, INQUIRY, READ CAPACITY and MODE SENSE(6), records every CDB it was given, and can be
// told to fail READs (after a number of good ones) or WRITEs (not dispatched, CHECK CONDITION,
// short); it has the CSCD descriptor of one designator type.
#pragma once

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane::testing {

class ScriptedExecutor : public SscScsiCommandExecutorEx {
 public:
  static constexpr uint32_t kBlock = 512;
  enum class Fault { kNone, kNotDispatched, kCheckCondition, kShort, kReservationConflict };

  explicit ScriptedExecutor(uint64_t blocks = 64) : disk_(blocks * kBlock, 0) {}

  bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    std::lock_guard hold(lock_);
    const uint8_t* cdb = command->m_Cdb;
    cdbs_.emplace_back(cdb, cdb + 16);
    const bool read = cdb[0] == 0x28 || cdb[0] == 0x88;
    const bool write = cdb[0] == 0x2A || cdb[0] == 0x8A;
    if (read && reads_before_fault != 0) {
      --reads_before_fault;
    } else if ((read && read_fault != Fault::kNone) || (write && write_fault != Fault::kNone)) {
      const Fault fault = read ? read_fault : write_fault;
      if (fault == Fault::kNotDispatched) return false;
      if (fault == Fault::kCheckCondition) {
        SscPort_BuildErrorSense(command, ssc::kSenseMediumError, 0x11, 0);
        return true;
      }
      if (fault == Fault::kReservationConflict) {
        command->m_DataTransferLength = 0;
        command->m_RequestStatus = ssc::kRequestBusy;
        command->m_ScsiStatus = ssc::kScsiReservationConflict;
        return true;
      }
      command->m_DataTransferLength -= kBlock;
      command->m_RequestStatus = ssc::kRequestSuccess;
      command->m_ScsiStatus = ssc::kScsiGood;
      return true;
    }
    uint8_t* data = command->m_DataBuffers.Count == 1
                        ? static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr)
                        : nullptr;
    if (read || write) {
      const bool ten = cdb[0] == 0x28 || cdb[0] == 0x2A;
      const uint64_t lba = BigEndian(cdb + 2, ten ? 4 : 8);
      const uint64_t at = (lba % (disk_.size() / kBlock)) * kBlock;
      const uint32_t length = command->m_DataTransferLength;
      if (read) std::memcpy(data, disk_.data() + at, length);
      if (write) std::memcpy(disk_.data() + at, data, length);
    } else if (cdb[0] == 0x25) {
      PutBigEndian(data, disk_.size() / kBlock - 1, 4);
      PutBigEndian(data + 4, kBlock, 4);
    } else if (cdb[0] == 0x12) {
      std::memset(data, 0, command->m_DataTransferLength);
    } else if (cdb[0] == 0x1A) {
      if (mode_sense_refused) {
        SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x24, 0);
        return true;
      }
      const size_t length = std::min<size_t>(mode_sense_answer.size(), command->m_DataTransferLength);
      std::memcpy(data, mode_sense_answer.data(), length);
      command->m_DataTransferLength = static_cast<uint32_t>(length);
    }
    command->m_RequestStatus = ssc::kRequestSuccess;
    command->m_ScsiStatus = ssc::kScsiGood;
    return true;
  }
  bool onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND*) override { return true; }
  LunObject openDeviceLun(const uint8_t*) override { return nullptr; }
  using SscScsiCommandExecutorEx::execScsiCommandEx;
  bool execScsiCommandEx(LunObject, ssc::LUMIVANE_SCSI_COMMAND*) override { return false; }
  void closeDeviceLun(LunObject) override {}
  // A descriptor of the type `descriptor_type` only.
  bool getDeviceCSCDDescriptor(uint8_t type, uint8_t* descriptor) override {
    if (type != descriptor_type) return false;
    std::memset(descriptor, 0, 32);
    descriptor[0] = 0xE4;
    descriptor[5] = type;
    return true;
  }

  // The opcodes of the READ and WRITE commands received, in order.
  std::vector<uint8_t> ReadWriteOpcodes() {
    std::lock_guard hold(lock_);
    std::vector<uint8_t> opcodes;
    for (const auto& cdb : cdbs_) {
      if (cdb[0] == 0x28 || cdb[0] == 0x88 || cdb[0] == 0x2A || cdb[0] == 0x8A) {
        opcodes.push_back(cdb[0]);
      }
    }
    return opcodes;
  }
  uint8_t* Block(uint64_t lba) { return disk_.data() + lba * kBlock; }

  // What MODE SENSE(6) answers: this parameter list, cut to the transfer length, or a refusal.
  std::vector<uint8_t> mode_sense_answer;
  bool mode_sense_refused = false;
  uint8_t descriptor_type = 0;
  uint32_t reads_before_fault = 0;  // READs that pass before read_fault applies
  Fault read_fault = Fault::kNone;
  Fault write_fault = Fault::kNone;

 private:
  std::mutex lock_;
  std::vector<uint8_t> disk_;
  std::vector<std::vector<uint8_t>> cdbs_;
};

}  // namespace duplane::testing
