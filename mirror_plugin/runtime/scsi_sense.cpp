#include "mirror_plugin/runtime/scsi_sense.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint32_t kMinimumSense = 8;
constexpr uint8_t kAscCopyTargetDataUnderrun = 0x0D;  // the residue goes in INFORMATION
constexpr uint8_t kAscqCopyTargetDataUnderrun = 0x04;

void ReportNull(const char* function, const char* argument) {
  LvTrace(kTraceAlways, kTraceSscAssert, function, "%s\r\n", argument);
}

bool KeepsData(uint8_t key) {
  return key == ssc::kSenseNoSense || key == ssc::kSenseRecoveredError;
}

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

}  // namespace

uint8_t SscPort_BuildErrorSenseBuffer(uint8_t* sense, uint32_t length, uint8_t key, uint8_t asc,
                                      uint8_t ascq) {
  if (sense == nullptr) {
    ReportNull("SscPort_BuildErrorSenseBuffer", "pSenseBuffer");
    return 0;
  }
  if (length < kMinimumSense) return 0;
  return static_cast<uint8_t>(ssc::WriteFixedSense({sense, length}, {key, asc, ascq}));
}

uint8_t SscPort_BuildErrorSenseBufferWithInfoField(uint8_t* sense, uint8_t key,
                                                   uint32_t information) {
  if (sense == nullptr) {
    ReportNull("SscPort_BuildErrorSenseBufferWithInfoField", "pSenseBuffer");
    return 0;
  }
  ssc::WriteFixedSense({sense, ssc::kFixedSenseLength},
                       {key, kAscCopyTargetDataUnderrun, kAscqCopyTargetDataUnderrun});
  sense[3] = uint8_t(information >> 24);
  sense[4] = uint8_t(information >> 16);
  sense[5] = uint8_t(information >> 8);
  sense[6] = uint8_t(information);
  return ssc::kFixedSenseLength;
}

bool SscPort_BuildErrorSense(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t key, uint8_t asc,
                             uint8_t ascq) {
  if (command == nullptr) {
    ReportNull("SscPort_BuildErrorSense", "pSsc");
    return false;
  }
  command->m_RequestStatus = ssc::kRequestErrorWithSense;
  command->m_ScsiStatus = ssc::kScsiCheckCondition;
  command->m_DataTransferLength = 0;
  const uint8_t written = SscPort_BuildErrorSenseBuffer(
      command->m_SenseInfoBuffer, command->m_SenseInfoBufferLength, key, asc, ascq);
  command->m_SenseInfoBufferLength = written;
  return written != 0;
}

int SscScsi_SetSenseData(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t key, uint8_t asc,
                         uint8_t ascq) {
  if (command == nullptr) {
    ReportNull("SscScsi_SetSenseData", "pSsc");
    return 0;
  }
  const uint8_t capacity =
      command->m_SenseInfoBuffer != nullptr ? command->m_SenseInfoBufferLength : 0;
  if (capacity != 0) {
    uint8_t sense[ssc::kFixedSenseLength] = {};
    const uint8_t length = std::min<uint8_t>(capacity, ssc::kFixedSenseLength);
    ssc::WriteFixedSense(sense, {key, asc, ascq});
    sense[7] = length > kMinimumSense ? uint8_t(length - kMinimumSense) : 0;
    std::memset(command->m_SenseInfoBuffer, 0, capacity);
    std::memcpy(command->m_SenseInfoBuffer, sense, length);
  }
  command->m_SenseInfoBufferLength = std::min<uint8_t>(capacity, ssc::kFixedSenseLength);
  command->m_ScsiStatus = ssc::kScsiCheckCondition;
  if (KeepsData(key & 0x0F)) {
    command->m_RequestStatus = ssc::kRequestSuccessWithSense;
  } else {
    command->m_RequestStatus = ssc::kRequestErrorWithSense;
    command->m_DataTransferLength = 0;
  }
  return 1;
}

bool SscScsi_CopySenseData(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* sense,
                           uint32_t length) {
  if (command == nullptr) {
    ReportNull("SscScsi_CopySenseData", "pSsc");
    return false;
  }
  if (sense == nullptr) length = 0;
  const uint8_t capacity =
      command->m_SenseInfoBuffer != nullptr ? command->m_SenseInfoBufferLength : 0;
  const uint8_t copied = static_cast<uint8_t>(std::min<uint32_t>(length, capacity));
  if (copied != 0) std::memcpy(command->m_SenseInfoBuffer, sense, copied);
  command->m_SenseInfoBufferLength = copied;
  command->m_ScsiStatus = ssc::kScsiCheckCondition;
  const bool has_key = copied > 2;
  if (has_key && KeepsData(sense[2] & 0x0F)) {
    command->m_RequestStatus = ssc::kRequestSuccessWithSense;
    constexpr uint8_t kValid = 0x80;
    if ((sense[0] & kValid) != 0 && copied >= 7) {
      const uint32_t residue = ReadBigEndian32(sense + 3);
      command->m_DataTransferLength -= std::min(residue, ssc::TransferLength(*command));
    }
  } else {
    command->m_RequestStatus = ssc::kRequestErrorWithSense;
    command->m_DataTransferLength = 0;
  }
  return true;
}

}  // namespace duplane
