// The extended copy filter's copy of one block-to-block segment: the whole source range is read
// into one buffer, which is then written to the destination. A READ or WRITE on the filter's own
// device returns when it has completed; one on another LUN completes in the executor's
// completion routine, where the copy goes on.
#include <new>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/third_party_copy_descriptors.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {


// The fields of the segment descriptor.
uint16_t SourceId(const XCopyOperation& operation) {
  return static_cast<uint16_t>(BigEndian(operation.segment_descriptors + 4, 2));
}
uint16_t DestinationId(const XCopyOperation& operation) {
  return static_cast<uint16_t>(BigEndian(operation.segment_descriptors + 6, 2));
}
uint32_t Blocks(const XCopyOperation& operation) {
  return static_cast<uint32_t>(BigEndian(operation.segment_descriptors + 10, 2));
}
uint64_t SourceLba(const XCopyOperation& operation) {
  return BigEndian(operation.segment_descriptors + 12, 8);
}
uint64_t DestinationLba(const XCopyOperation& operation) {
  return BigEndian(operation.segment_descriptors + 20, 8);
}

// The buffer's alignment for a copy of `size` bytes of `block_size`-byte blocks, as a mask.
uint32_t AlignmentMask(uint32_t block_size, uint32_t size) {
  if (block_size != 1) return block_size - 1;
  if (size % 4096 == 0) return 4095;
  if (size % 512 == 0) return 511;
  return 7;
}

void Fail(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t key, uint8_t asc) {
  SscScsi_SetSenseData(command, key, asc, 0);
}

}  // namespace

XCopyOperation* SscFilterExtendedCopy::allocCopyOperation() {
  auto* operation = new (std::nothrow) XCopyOperation;
  if (operation != nullptr) operation->filter = this;
  return operation;
}

void SscFilterExtendedCopy::freeCopyOperation(XCopyOperation* operation) {
  for (LunObject lun : operation->luns) {
    if (lun != nullptr) executor()->closeDeviceLun(lun);
  }
  delete operation;  // the internal command frees its buffer
}

uint32_t SscFilterExtendedCopy::doCopyOperation(XCopyOperation* operation) {
  LogDetail("XCOPY: start copy operation %p...", static_cast<void*>(operation));
  if (operation->segment_count != 1) {
    LogAlways("XCOPY: too many segment descriptors (%u)!", operation->segment_count);
    Fail(operation->command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList);
    return kFilterAnswered;
  }
  if (operation->segment_descriptors[0] != kBlockToBlockSegment) {
    LogAlways("XCOPY: unsupported segment type (0x%x)!", operation->segment_descriptors[0]);
    Fail(operation->command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList);
    return kFilterAnswered;
  }
  return doCopySegmentBlock(operation);
}

void SscFilterExtendedCopy::PrepareTransfer(XCopyOperation* operation, bool write) {
  ssc::LUMIVANE_SCSI_COMMAND& record = operation->internal.record();
  const uint64_t lba = write ? DestinationLba(*operation) : SourceLba(*operation);
  const uint32_t blocks = Blocks(*operation);
  record.m_DirectionFlags = write ? ssc::kDataOut : ssc::kDataIn;
  record.m_DataTransferLength = operation->copy_size;
  record.m_RequestStatus = 0;
  record.m_ScsiStatus = 0;
  record.m_RequestTask = nullptr;
  record.m_RawAllocation = nullptr;
  // The copy's own sense area: the client's gets what a failed READ or WRITE reported.
  operation->internal.UseOwnSenseArea();
  uint8_t* cdb = record.m_Cdb;
  for (uint8_t& byte : record.m_Cdb) byte = 0;
  if ((lba >> 32) != 0) {
    record.CdbLength = 16;
    cdb[0] = write ? 0x8A : 0x88;
    PutBigEndian(cdb + 2, lba, 8);
    PutBigEndian(cdb + 10, blocks, 4);
  } else {
    record.CdbLength = 10;
    cdb[0] = write ? 0x2A : 0x28;
    PutBigEndian(cdb + 2, lba, 4);
    PutBigEndian(cdb + 7, blocks, 2);
  }
  record.m_CompletionRoutine = write ? &SscFilterExtendedCopy::onBlockWriteCompletedRoutine
                                     : &SscFilterExtendedCopy::onBlockReadCompletedRoutine;
  record.m_CompletionContext = operation;
}

bool SscFilterExtendedCopy::RunAt(XCopyOperation* operation, uint16_t id, bool* synchronous) {
  *synchronous = id == kOwnDeviceCscd;
  ssc::LUMIVANE_SCSI_COMMAND* record = &operation->internal.record();
  if (*synchronous) return executor()->execScsiCommand(record);
  return executor()->execScsiCommandEx(operation->luns[id], record);
}

uint32_t SscFilterExtendedCopy::doCopySegmentBlock(XCopyOperation* operation) {
  const uint64_t size = uint64_t{block_size_.load()} * Blocks(*operation);
  LogDetail("XCOPY %p: Copy 0x%llx bytes from CSCD[%x], off 0x%llx to CSCD[%x], off 0x%llx...",
            static_cast<void*>(operation), static_cast<unsigned long long>(size),
            SourceId(*operation), static_cast<unsigned long long>(SourceLba(*operation)),
            DestinationId(*operation), static_cast<unsigned long long>(DestinationLba(*operation)));
  operation->copy_size = static_cast<uint32_t>(size);
  PrepareTransfer(operation, false);
  if (size != 0) {
    const uint32_t mask = AlignmentMask(block_size_.load(), operation->copy_size);
    if (size > UINT32_MAX || !operation->internal.buffer().Allocate(operation->copy_size, mask)) {
      LogAlways("XCOPY: Buffer allocation error (size 0x%llx)!", static_cast<unsigned long long>(size));
      Fail(operation->command, ssc::kSenseNotReady, 0);
      return kFilterAnswered;
    }
    ssc::LUMIVANE_SCSI_COMMAND& record = operation->internal.record();
    record.m_InlineBuffer = {operation->copy_size, 0, operation->internal.buffer().used()};
    record.m_DataBuffers.Count = 1;
    record.m_DataBuffers.Buffers = &record.m_InlineBuffer;
  }
  bool synchronous = false;
  if (!RunAt(operation, SourceId(*operation), &synchronous)) {
    LogAlways("XCOPY: exec READ failed!");
    Fail(operation->command, ssc::kSenseMediumError, 0);
    return kFilterAnswered;
  }
  if (synchronous) onBlockReadCompleted(operation);
  return kFilterTakenOver;
}

void SscFilterExtendedCopy::onBlockReadCompletedRoutine(void* operation) {
  auto* copy = static_cast<XCopyOperation*>(operation);
  copy->filter->onBlockReadCompleted(copy);
}

void SscFilterExtendedCopy::onBlockWriteCompletedRoutine(void* operation) {
  auto* copy = static_cast<XCopyOperation*>(operation);
  copy->filter->onBlockWriteCompleted(copy);
}

void SscFilterExtendedCopy::onBlockReadCompleted(XCopyOperation* operation) {
  ssc::LUMIVANE_SCSI_COMMAND& read = operation->internal.record();
  LogDetail("XCOPY %p: Writing 0x%x bytes from CSCD[%x], off 0x%llx to CSCD[%x], off 0x%llx...",
            static_cast<void*>(operation), operation->copy_size, SourceId(*operation),
            static_cast<unsigned long long>(SourceLba(*operation)), DestinationId(*operation),
            static_cast<unsigned long long>(DestinationLba(*operation)));
  if (PassFailureOn(operation, "READ")) {
    FinishTakenOver(operation);
    return;
  }
  PrepareTransfer(operation, true);
  bool synchronous = false;
  if (!RunAt(operation, DestinationId(*operation), &synchronous)) {
    LogAlways("XCOPY: exec WRITE (0x%X) failed!", read.m_Cdb[0]);
    Fail(operation->command, ssc::kSenseMediumError, 0);
    FinishTakenOver(operation);
    return;
  }
  if (synchronous) onBlockWriteCompleted(operation);
}

void SscFilterExtendedCopy::onBlockWriteCompleted(XCopyOperation* operation) {
  if (!PassFailureOn(operation, "WRITE")) {
    LogDetail("XCOPY %p: Copied 0x%x bytes from CSCD[%x], off 0x%llx to CSCD[%x], off 0x%llx...",
              static_cast<void*>(operation), operation->copy_size, SourceId(*operation),
              static_cast<unsigned long long>(SourceLba(*operation)), DestinationId(*operation),
              static_cast<unsigned long long>(DestinationLba(*operation)));
    SetGood(operation->command);
  }
  FinishTakenOver(operation);
}

bool SscFilterExtendedCopy::PassFailureOn(XCopyOperation* operation, const char* what) {
  const ssc::LUMIVANE_SCSI_COMMAND& own = operation->internal.record();
  ssc::LUMIVANE_SCSI_COMMAND* client = operation->command;
  if (EndedWithSense(own)) {
    LogAlways("XCOPY: %s (0x%X) returned CHECK CONDITION (%x/%x/%x)!", what, own.m_Cdb[0],
              SenseKeyOf(own), AscOf(own), AscqOf(own));
    if (SenseKeyOf(own) == ssc::kSenseIllegalRequest) {
      // The client's EXTENDED COPY was taken; what the READ or WRITE refused is a block range of
      // its segment, which the copy cannot reach: the copy is aborted (the reason is logged).
      SscScsi_SetSenseData(client, kSenseCopyAborted, kAscCopyTarget, kAscqTargetNotReachable);
    } else {
      SscScsi_CopySenseData(client, own.m_SenseInfoBuffer, own.m_SenseInfoBufferLength);
    }
    return true;
  }
  if (own.m_ScsiStatus != ssc::kScsiGood && own.m_ScsiStatus != ssc::kScsiCheckCondition) {
    // A RESERVATION CONFLICT or BUSY of the client's own session is the client's answer.
    LogAlways("XCOPY: %s (0x%X) returned SCSI status 0x%X!", what, own.m_Cdb[0], own.m_ScsiStatus);
    client->m_ScsiStatus = own.m_ScsiStatus;
    client->m_RequestStatus = own.m_RequestStatus;
    client->m_DataTransferLength = 0;
    return true;
  }
  if (own.m_ScsiStatus != ssc::kScsiGood || own.m_DataTransferLength != operation->copy_size) {
    LogAlways("XCOPY: %s (0x%X) response too short (%u)!", what, own.m_Cdb[0],
              own.m_DataTransferLength);
    Fail(client, ssc::kSenseMediumError, 0);
    return true;
  }
  return false;
}

void SscFilterExtendedCopy::FinishTakenOver(XCopyOperation* operation) {
  ssc::LUMIVANE_SCSI_COMMAND* command = operation->command;
  if (operation->keeps_status) {
    const bool good = command->m_ScsiStatus == ssc::kScsiGood;
    RecordCopyStatus({operation->session, operation->list_id, good,
                      good ? operation->copy_size : 0});
  }
  // The LUNs are closed before the client hears the end: nothing of the copy outlives it.
  freeCopyOperation(operation);
  executor()->onSscCompleted(command);
}

}  // namespace duplane
