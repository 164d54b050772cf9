// The clients' short information commands: TEST UNIT READY, REQUEST SENSE, START STOP UNIT,
// VERIFY, PRE-FETCH, REPORT LUNS and READ CAPACITY(10) and (16). Each is finished on return; answers are
// written into the command's first data buffer, never past it.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint32_t kReadCapacity16Length = 32;
// The service actions of SERVICE ACTION IN(16) the device answers.
constexpr uint8_t kReadCapacity16 = 0x10, kGetLbaStatus = 0x12;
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

// VERIFY's BYTCHK (CDB byte 1 bits 1-2): 0 nothing to compare, 1 the data-out holds every
// block of the range, 3 it holds one block that each block of the range is compared with.
constexpr uint8_t kByteCheckAll = 1;
constexpr uint8_t kByteCheckOne = 3;
// The storage is read for a comparison this many blocks at a time.
constexpr uint32_t kCompareBlocks = 256;

// Compares the range's blocks on the storage with the command's data as BYTCHK asks; false,
// with the answer set (MISCOMPARE DURING VERIFY, the read's MEDIUM ERROR, INVALID FIELD IN CDB
// for a BYTCHK of 2 or too little data), when the verification fails.
bool CompareWithStorage(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range,
                        uint32_t sector_size, CLumivaneStorageDevice& storage) {
  const uint8_t byte_check = (command->m_Cdb[1] >> 1) & 0x03;
  const uint64_t needed = uint64_t{byte_check == kByteCheckAll ? range.blocks : 1u} * sector_size;
  if ((byte_check != kByteCheckAll && byte_check != kByteCheckOne) || sector_size == 0 ||
      FirstDataBufferSize(*command) < needed || command->m_DataTransferLength < needed) {
    LogAlways("%s: BYTCHK %u with %u bytes of data for %u blocks is refused (ILLEGAL_REQUEST/"
              "INVALID_FIELD_IN_CDB).",
              method, byte_check, command->m_DataTransferLength, range.blocks);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return false;
  }
  const uint8_t* expected = FirstDataBuffer(*command);
  std::vector<uint8_t> stored(size_t{kCompareBlocks} * sector_size);
  for (uint32_t done = 0; done < range.blocks;) {
    const uint32_t blocks = std::min(kCompareBlocks, range.blocks - done);
    const uint32_t bytes = blocks * sector_size;
    uint8_t status = 0;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    if (storage.interface() == nullptr ||
        storage.SendReadWriteSscCommand(range.first_block + done, blocks, sector_size, stored.data(), bytes,
                                        &status, sense, false) != 0 ||
        status != ssc::kScsiGood) {
      LogAlways("%s: The storage could not be read at block %" PRIu64 " for the verification!", method,
                range.first_block + done);
      SscPort_BuildErrorSense(command, ssc::kSenseUnrecoveredReadError.key, ssc::kSenseUnrecoveredReadError.asc,
                              ssc::kSenseUnrecoveredReadError.ascq);
      return false;
    }
    for (uint32_t block = 0; block < blocks; ++block) {
      const uint8_t* want =
          byte_check == kByteCheckAll ? expected + size_t{done + block} * sector_size : expected;
      if (std::memcmp(stored.data() + size_t{block} * sector_size, want, sector_size) != 0) {
        LogAlways("%s: Block %" PRIu64 " differs from the data to verify (MISCOMPARE).", method,
                  range.first_block + done + block);
        SscPort_BuildErrorSense(command, ssc::kSenseMiscompareDuringVerify.key,
                                ssc::kSenseMiscompareDuringVerify.asc, ssc::kSenseMiscompareDuringVerify.ascq);
        return false;
      }
    }
    done += blocks;
  }
  return true;
}

// Without BYTCHK nothing is read: the copies are checked by the synchronisation. With it the
// data is compared with the storage's blocks. A range beyond the device is refused as a read
// of it would be, and the length in bytes of a long range stops at the largest the record
// holds instead of wrapping.
void AnswerVerify(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range,
                  uint32_t sector_size, uint64_t capacity, CLumivaneStorageDevice& storage) {
  if (RefuseProtectionField(method, command)) return;
  if (RefuseRangeBeyond(method, command, range, capacity)) return;
  if ((command->m_Cdb[1] & 0x06) != 0 && range.blocks != 0 &&
      !CompareWithStorage(method, command, range, sector_size, storage)) {
    return;
  }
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
  const uint32_t room = TransferRoom(*command);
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
               m_Geometry.sector_size, m_ullCapacityInBlocks, m_StorageDevice);
}

void CHADevice::OnScsiOp_Verify(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Verify";
  FunctionTracer trace(kName);
  AnswerVerify(kName, command, *DecodeBlockRange(command->m_Cdb), m_Geometry.sector_size,
               m_ullCapacityInBlocks, m_StorageDevice);
}

// Reads go to the storage at their time, so nothing is fetched ahead: the range is checked, as
// a read of it would be, and the command is done.
void CHADevice::OnScsiOp_PreFetch(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_PreFetch";
  FunctionTracer trace(kName);
  if (RefuseRangeBeyond(kName, command, *DecodeBlockRange(command->m_Cdb), m_ullCapacityInBlocks)) {
    return;
  }
  command->m_DataTransferLength = 0;
  Succeed(command);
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

uint32_t CHADevice::OnScsiOp_ServiceActionIn16(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::OnScsiOp_ServiceActionIn16";
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  switch (command->m_Cdb[1] & 0x1F) {
    case kReadCapacity16:
      OnScsiOp_ReadCapacity16(command);
      return 0;
    case kGetLbaStatus:
      // Which blocks are mapped is the storage's to tell; every node unmaps the same ranges.
      return ExecuteOnStorage(task);
    default:
      LogAlways("%s: Unsupported CDB - SERVICE ACTION IN (0x%x)!", kName, command->m_Cdb[1] & 0x1F);
      RefuseShortBuffer(command);
      return 0;
  }
}

void CHADevice::OnScsiOp_ReadCapacity16(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_ReadCapacity16";
  FunctionTracer trace(kName);
  uint8_t answer[kReadCapacity16Length] = {};
  PutBigEndian(answer, m_ullCapacityInBlocks - 1, 8);
  PutBigEndian(answer + 8, m_Geometry.sector_size, 4);
  answer[13] = static_cast<uint8_t>(
      LogicalBlocksPerPhysicalExponent(m_Geometry.sector_size, m_Geometry.physical_sector_size) &
      0x0F);
  const std::vector<PartnerScsiParams> partners = SynchronousPartnerScsiParams(*this);
  if (AnyNodeUnmaps(scsi_params_, partners)) answer[14] |= 0x80;   // LBPME
  if (EveryNodeReadsZeros(scsi_params_, partners)) answer[14] |= 0x40;  // LBPRZ
  // An allocation shorter than the answer takes what fits of it, none at all included.
  const uint32_t allocation = static_cast<uint32_t>(BigEndian(command->m_Cdb + 10, 4));
  Answer(command, answer, std::min({command->m_DataTransferLength, allocation, kReadCapacity16Length}));
}

}  // namespace duplane
