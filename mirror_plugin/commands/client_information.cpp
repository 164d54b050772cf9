// The clients' short information commands: TEST UNIT READY, REQUEST SENSE, START STOP UNIT,
// VERIFY, REPORT LUNS and READ CAPACITY(10) and (16). Each is finished on return; answers are
// written into the command's first data buffer, never past it.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint32_t kReadCapacity16Length = 32;
// The exponent search goes no further: a physical block of more than 2^15 logical ones is no
// geometry a storage reports.
constexpr uint32_t kLargestBlocksPerPhysicalExponent = 15;

void Succeed(ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
}

// Copies `length` bytes of an answer into the command's buffer (as far as it holds them) and
// makes that the transfer length.
void Answer(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* data, uint32_t length) {
  const uint32_t room = std::min(length, FirstDataBufferSize(*command));
  if (room != 0) std::memcpy(FirstDataBuffer(*command), data, room);
  command->m_DataTransferLength = room;
  Succeed(command);
}

void RefuseShortBuffer(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
}

// Nothing is read or compared: the copies are checked by the synchronisation. A range beyond
// the device is refused as a read of it would be, and the length in bytes of a long range stops
// at the largest the record holds instead of wrapping.
void AnswerVerify(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range,
                  uint32_t sector_size, uint64_t capacity) {
  if (RefuseProtectionField(method, command)) return;
  if (RefuseRangeBeyond(method, command, range, capacity)) return;
  command->m_DataTransferLength =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{range.blocks} * sector_size, UINT32_MAX));
  Succeed(command);
}

}  // namespace

uint32_t LogicalBlocksPerPhysicalExponent(uint32_t sector_size, uint32_t physical_sector_size) {
  for (uint32_t n = 0; sector_size != 0 && n <= kLargestBlocksPerPhysicalExponent; ++n) {
    if ((uint64_t{sector_size} << n) >= physical_sector_size) return n;
  }
  LogAlways("%s: No exponent fits the sector size %u and the physical sector size %u; 0 is "
            "reported.",
            "CHADevice::OnScsiOp_ReadCapacity16", sector_size, physical_sector_size);
  return 0;
}

void CHADevice::OnScsiOp_TestUnitReady(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_TestUnitReady");
  command->m_DataTransferLength = 0;
  Succeed(command);
}

void CHADevice::OnScsiOp_RequestSense(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_RequestSense");
  const uint32_t room = std::min(command->m_DataTransferLength, FirstDataBufferSize(*command));
  uint32_t written = 0;
  if (room >= 8) {
    written = SscPort_BuildErrorSenseBuffer(FirstDataBuffer(*command),
                                            std::min<uint32_t>(room, ssc::kFixedSenseLength),
                                            ssc::kSenseNoSense, 0, 0);
  }
  command->m_DataTransferLength = written;
  Succeed(command);
}

void CHADevice::OnScsiOp_StartStopUnit(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_StartStopUnit");
  command->m_DataTransferLength = 0;
  command->m_RequestStatus = ssc::kRequestSuccess;
  // Only a plain start is accepted: the mirror does not stop for one client.
  command->m_ScsiStatus =
      (command->m_Cdb[4] & 0xF1) == 0x01 ? ssc::kScsiGood : ssc::kScsiReservationConflict;
}

// VERIFY(6) names no block address: its blocks count from the first.
void CHADevice::OnScsiOp_Verify6(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Verify6";
  FunctionTracer trace(kName);
  AnswerVerify(kName, command, {0, static_cast<uint32_t>(BigEndian(command->m_Cdb + 2, 3))},
               m_Geometry.sector_size, m_ullCapacityInBlocks);
}

void CHADevice::OnScsiOp_Verify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Verify";
  FunctionTracer trace(kName);
  AnswerVerify(kName, command,
               {BigEndian(command->m_Cdb + 2, 4), static_cast<uint32_t>(BigEndian(command->m_Cdb + 7, 2))},
               m_Geometry.sector_size, m_ullCapacityInBlocks);
}

void CHADevice::OnScsiOp_Verify16(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Verify16";
  FunctionTracer trace(kName);
  AnswerVerify(kName, command,
               {BigEndian(command->m_Cdb + 2, 8), static_cast<uint32_t>(BigEndian(command->m_Cdb + 10, 4))},
               m_Geometry.sector_size, m_ullCapacityInBlocks);
}

void CHADevice::OnScsiOp_ReportLuns(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_ReportLuns";
  FunctionTracer trace(kName);
  const uint32_t allocation = command->m_DataTransferLength;
  if (allocation <= 15) {
    LogAlways("%s: SCSIOP_REPORT_LUNS: buffer is too small (%d)!", kName,
              static_cast<int>(allocation));
    RefuseShortBuffer(command);
    return;
  }
  const uint32_t room = std::min(allocation, FirstDataBufferSize(*command));
  uint8_t* data = FirstDataBuffer(*command);
  if (room != 0) std::memset(data, 0, room);
  if (room >= 4) PutBigEndian(data, 8, 4);  // one entry: LUN 0
  Succeed(command);
}

void CHADevice::OnScsiOp_ReadCapacity(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_ReadCapacity";
  FunctionTracer trace(kName);
  if (command->m_DataTransferLength < 8) {
    LogAlways("%s: Buffer too small (%d)!", kName, static_cast<int>(command->m_DataTransferLength));
    RefuseShortBuffer(command);
    return;
  }
  const uint64_t sectors = m_ullCapacityInBlocks;
  uint8_t answer[8] = {};
  if (sectors <= 0xFFFFFFFFull) {
    PutBigEndian(answer, sectors - 1, 4);
  } else {
    LogDetail("%s: Returning 0xFFFFFFFF for large device (%" PRId64 " sectors).", kName,
              static_cast<int64_t>(sectors));
    PutBigEndian(answer, 0xFFFFFFFFu, 4);
  }
  PutBigEndian(answer + 4, m_Geometry.sector_size, 4);
  Answer(command, answer, sizeof answer);
}

void CHADevice::OnScsiOp_ReadCapacity16(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_ReadCapacity16";
  FunctionTracer trace(kName);
  const uint8_t service_action = command->m_Cdb[1] & 0x1F;
  if (service_action != 0x10) {
    LogAlways("%s: Unsupported CDB - SERVICE ACTION IN (0x%x)!", kName, service_action);
    RefuseShortBuffer(command);
    return;
  }
  if (command->m_DataTransferLength < 12) {
    LogAlways("%s: SCSIOP_READ_CAPACITY16: buffer too small (%d)!", kName,
              static_cast<int>(command->m_DataTransferLength));
    RefuseShortBuffer(command);
    return;
  }
  uint8_t answer[kReadCapacity16Length] = {};
  PutBigEndian(answer, m_ullCapacityInBlocks - 1, 8);
  PutBigEndian(answer + 8, m_Geometry.sector_size, 4);
  answer[13] = static_cast<uint8_t>(
      LogicalBlocksPerPhysicalExponent(m_Geometry.sector_size, m_Geometry.physical_sector_size) &
      0x0F);
  const std::vector<PartnerScsiParams> partners = SynchronousPartnerScsiParams(*this);
  if (AnyNodeUnmaps(scsi_params_, partners)) answer[14] |= 0x80;   // LBPME
  if (EveryNodeReadsZeros(scsi_params_, partners)) answer[14] |= 0x40;  // LBPRZ
  Answer(command, answer, std::min(command->m_DataTransferLength, kReadCapacity16Length));
}

}  // namespace duplane
