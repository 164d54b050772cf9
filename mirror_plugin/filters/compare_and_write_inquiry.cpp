// The compare-and-write filter's view of INQUIRY: the Block Limits page that announces the
// maximum COMPARE AND WRITE length, and the probe whether the LUN does the command itself.
#include <algorithm>

#include "mirror_plugin/filters/compare_and_write.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/scsi_inquiry.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kBlockLimitsPage = 0xB0;
constexpr uint8_t kBlockLimitsPageLength = 0x3C;
constexpr uint32_t kBlockLimitsSize = 64;
constexpr uint8_t kMaximumCompareAndWriteBlocks = 0x80;

}  // namespace

void SscFilterCompareAndWrite::onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command->m_Cdb[0] != kOpInquiry) return;
  LV_ASSERT(command->m_SenseInfoBuffer != nullptr);
  if (command->m_SenseInfoBuffer == nullptr) return;
  if (EndedWithSense(*command) && SenseKeyOf(*command) == ssc::kSenseUnitAttention) return;
  onAfterInquiry(command);
}

void SscFilterCompareAndWrite::onAfterInquiry(ssc::LUMIVANE_SCSI_COMMAND* command) {
  LV_ASSERT(command->m_DataBuffers.Count == 1);
  LV_ASSERT(command->m_DataBuffers.Buffers != nullptr);
  if (command->m_DataBuffers.Count == 0 || command->m_DataBuffers.Buffers == nullptr ||
      command->m_DataBuffers.Buffers[0].Ptr == nullptr) {
    return;
  }
  // The page the filter builds ends at the initiator's ALLOCATION LENGTH too.
  const uint32_t capacity = InquiryAllocation(*command);
  uint8_t* page = static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr);
  const bool checked = command->m_ScsiStatus == ssc::kScsiCheckCondition;
  if (!checked && command->m_DataTransferLength >= 8) device_type_.store(page[0] & 0x1F);
  if ((command->m_Cdb[1] & 0x01) == 0 || command->m_Cdb[2] != kBlockLimitsPage) return;
  if (checked) {
    if (!EndedWithSense(*command)) return;
    LogDetail("VPD_BLOCK_LIMITS: returned check condition (%x/%x/%x).", SenseKeyOf(*command),
              AscOf(*command), AscqOf(*command));
    if (capacity < 4) {
      LogAlways("VPD_BLOCK_LIMITS: buffer too small (%u)!", capacity);
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
      return;
    }
    std::fill(page, page + capacity, 0);
    page[0] = device_type_.load();
    page[1] = kBlockLimitsPage;
    page[3] = kBlockLimitsPageLength;
    SetGood(command);
    if (capacity < kBlockLimitsSize) {
      command->m_DataTransferLength = 4;
      LogDetail("VPD_BLOCK_LIMITS: return partial data (%u).", capacity);
      return;
    }
    command->m_DataTransferLength = kBlockLimitsSize;
  } else {
    const uint32_t returned = std::min(ssc::TransferLength(*command), capacity);
    if (returned < 4) {
      LogAlways("VPD_BLOCK_LIMITS: LUN returned GOOD, but buffer is too small (%u)!", returned);
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
      return;
    }
    page[3] = kBlockLimitsPageLength;
    if (returned < kBlockLimitsSize) {
      LogDetail("VPD_BLOCK_LIMITS: LUN returned partial data (%u).", returned);
      return;
    }
  }
  if (page[5] == 0) page[5] = kMaximumCompareAndWriteBlocks;
  maximum_blocks_.store(page[5]);
  LogDetail("VPD_BLOCK_LIMITS: set MaximumCompareAndWriteLength = %u.", page[5]);
  LogDetailDump(page, command->m_DataTransferLength, "VPD_BLOCK_LIMITS returned data (%u bytes):",
                command->m_DataTransferLength);
}

bool SscFilterCompareAndWrite::isActive() {
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND probe;
  InitFilterCommand(&probe, 16, ssc::kDataIn, nullptr, 0, sense, sizeof sense);
  probe.m_Cdb[0] = 0x89;  // COMPARE AND WRITE of 0 blocks
  if (executor()->execScsiCommand(&probe) && probe.m_ScsiStatus != ssc::kScsiCheckCondition) {
    LogDetail("SCSIOP_COMPARE_AND_WRITE is supported by the LUN.");
    return false;
  }
  LogDetail("SCSIOP_COMPARE_AND_WRITE test failed for LUN. We will emulate the SCSIOP.");
  return true;
}

}  // namespace duplane
