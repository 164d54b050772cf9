#include "mirror_plugin/copy_offload/receive_rod_token_info_operation.h"

#include <cstring>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/populate_token_operation.h"
#include "mirror_plugin/copy_offload/token_operation.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// The response's offsets.
constexpr size_t kAvailableAt = 0, kActionAt = 4, kStatusAt = 5, kCounterAt = 6, kDelayAt = 8,
                 kCompletionAt = 12, kSenseFieldLengthAt = 13, kSenseLengthAt = 14, kUnitsAt = 15,
                 kTransferAt = 16, kSenseAt = 32, kDescriptorsLengthAt = 52;
constexpr uint32_t kStatusUpdateDelayUnknown = 0xFFFFFFFE;
constexpr uint8_t kSenseFieldLength = 20;
constexpr uint8_t kFixedSenseBytes = 18;
constexpr uint8_t kUnitsLogicalBlocks = 0xF1;
constexpr uint8_t kCompletionCheckCondition = 0x02, kCompletionTaskAborted = 0x40;

bool IsRunning(uint32_t status) {
  return status == kCopyInProgress || status == kCopyInForeground || status == kCopyInBackground;
}

uint8_t* ResponseBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* size) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    *size = 0;
    return nullptr;
  }
  *size = command.m_DataBuffers.Buffers[0].Size;
  return static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
}

}  // namespace

uint32_t CReceiveRODTokenInfoOperation::Execute() {
  static const char kName[] = "CReceiveRODTokenInfoOperation::Execute";
  if (m_pSsc->m_DataBuffers.Count != 1) {
    LogAssertFailed("ReceiveRODTokenInfoOperation", __LINE__, "m_pSsc->m_DataBuffers.Count == 1");
  }
  const auto list_id = static_cast<uint32_t>(BigEndian(m_pSsc->m_Cdb + 2, 4));
  const auto allocation = static_cast<uint32_t>(BigEndian(m_pSsc->m_Cdb + 10, 4));
  LogDetail("%s: ulListIdentifier = 0x%x", kName, list_id);
  CTokenOperation* operation = manager_->FindTokenOperationById(executor_, list_id);
  if (operation == nullptr) {
    LogAlways("%s: Copy manager doesn't have operation with '0x%x' list identifier!", kName,
              list_id);
    SscScsi_SetSenseData(m_pSsc, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return 1;
  }
  const uint64_t transferred = operation->GetTransferCount();
  const uint32_t status = operation->GetStatus();
  const uint32_t descriptor_size = operation->GetDescriptorSize();
  const uint32_t length = kRodTokenInfoHeaderLength + descriptor_size;
  uint32_t capacity = 0;
  uint8_t* response = ResponseBuffer(*m_pSsc, &capacity);
  if (allocation < length || response == nullptr || capacity < allocation) {
    LogAlways("%s:ALLOCATION LENGTH field value(%u) is less than '%u'.", kName, allocation,
              kRodTokenInfoHeaderLength);
    SscScsi_SetSenseData(m_pSsc, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  } else {
    const uint8_t action = operation->GetServiceAction();
    std::memset(response, 0, length);
    PutBigEndian(response + kAvailableAt, length - 4, 4);
    response[kActionAt] = action & 0x1F;
    response[kStatusAt] = static_cast<uint8_t>(status & 0x7F);
    PutBigEndian(response + kCounterAt, operation->GetOperationCounter() & 0xFFFF, 2);
    PutBigEndian(response + kDelayAt, kStatusUpdateDelayUnknown, 4);
    response[kCompletionAt] = status == kCopyCompletedPartially ? kCompletionCheckCondition
                              : status == kCopyTerminated      ? kCompletionTaskAborted
                                                               : 0;
    response[kSenseFieldLengthAt] = kSenseFieldLength;
    response[kSenseLengthAt] = status >= 0x01 && status <= 0x04 ? kFixedSenseBytes : 0;
    response[kUnitsAt] = kUnitsLogicalBlocks;
    PutBigEndian(response + kTransferAt, transferred, 8);
    if (status == kCopyCompletedPartially) {
      SscPort_BuildErrorSenseBufferWithInfoField(
          response + kSenseAt, transferred != 0 ? kSenseCopyAborted : ssc::kSenseIllegalRequest,
          static_cast<uint32_t>(transferred));
    }
    if (action == kServiceActionPopulateToken) {
      PutBigEndian(response + kDescriptorsLengthAt, descriptor_size, 4);
    }
    SetGood(m_pSsc);
    if (action == kServiceActionPopulateToken && descriptor_size != 0) {
      uint32_t size = descriptor_size;
      const uint32_t rc = operation->GetDescriptor(response + kRodTokenInfoHeaderLength, &size);
      if (rc != 0) {
        LogAlways("%s: pPopulateTokenOperation->GetDescriptor() failed with error code 0x%x", kName,
                  rc);
        SscScsi_SetSenseData(m_pSsc, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
      } else {
        LogDetailDump(response + kRodTokenInfoHeaderLength + 2, descriptor_size - 2,
                      "%s: ROD token dump:", kName);
      }
    }
    LogDetail("%s: ResponseToServiceAction = 0x%x, CopyOperationStatus = 0x%x, OperationCounter = "
              "%d",
              kName, action, status, static_cast<int>(operation->GetOperationCounter()));
  }
  if (release_ && !IsRunning(status)) operation->MarkForDeletion();
  operation->Dereference();
  return 1;
}

}  // namespace duplane
