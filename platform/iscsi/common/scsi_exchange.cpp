/*
 * Carries a pass-through request into a libiscsi task and the task's result back into the request.
 * CheckRequest has to pass first, because the other steps rely on its bounds without testing them
 * again: NewTaskFor for the CDB copy, StoreOutcome for the place of the sense area.
 */
#include "platform/iscsi/common/scsi_exchange.h"

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <cstring>

namespace initiator {

os::ErrorCode CheckRequest(const ScsiPassThroughRequest& request, size_t request_size) {
  if (request.CdbLength == 0 || request.CdbLength > kMaxCdbLength) return os::kErrorInvalidParameter;
  if (request.DataIn > kNoData) return os::kErrorInvalidParameter;
  if (request.DataIn != kNoData && request.DataTransferLength > 0 && request.DataBuffer == nullptr) {
    return os::kErrorInvalidParameter;
  }
  if (request.SenseInfoLength > 0) {
    // Added as size_t so that the sum cannot wrap: in 32 bits, offset 0xFFFFFFFF plus 18 would be
    // 17 and pass the test below.
    const size_t end = size_t(request.SenseInfoOffset) + request.SenseInfoLength;
    if (request.SenseInfoOffset < kPassThroughHeaderLength || end > request_size) {
      return os::kErrorInvalidParameter;
    }
  }
  return os::kErrorSuccess;
}

scsi_task* NewTaskFor(const ScsiPassThroughRequest& request) {
  unsigned char cdb[kMaxCdbLength];
  std::memcpy(cdb, request.Cdb, request.CdbLength);
  const bool moves_data = request.DataIn != kNoData && request.DataTransferLength > 0;
  const int direction = !moves_data                  ? SCSI_XFER_NONE
                        : request.DataIn == kDataIn ? SCSI_XFER_READ
                                                    : SCSI_XFER_WRITE;
  const int length = moves_data ? int(request.DataTransferLength) : 0;
  scsi_task* task = scsi_create_task(request.CdbLength, cdb, direction, length);
  if (task == nullptr || !moves_data) return task;
  auto* buffer = static_cast<unsigned char*>(request.DataBuffer);
  const int added = direction == SCSI_XFER_READ ? scsi_task_add_data_in_buffer(task, length, buffer)
                                                : scsi_task_add_data_out_buffer(task, length, buffer);
  if (added != 0) {
    // The task has not been handed to anyone yet, so it is freed here; the caller's buffer is
    // untouched.
    scsi_free_scsi_task(task);
    return nullptr;
  }
  return task;
}

bool IsScsiStatus(int libiscsi_status) { return libiscsi_status >= 0 && libiscsi_status <= 0xFF; }

void StoreOutcome(const scsi_task& task, ScsiPassThroughRequest* request) {
  // Only the low byte is kept, so IsScsiStatus must have held: libiscsi's cancelled status,
  // 0x0F000000, would be stored as 0, which means GOOD.
  request->ScsiStatus = uint8_t(task.status);
  if (request->SenseInfoLength > 0) {
    uint8_t* sense = reinterpret_cast<uint8_t*>(request) + request->SenseInfoOffset;
    // Cleared for every status, so sense bytes from an earlier use of the request cannot pass for
    // new ones.
    std::memset(sense, 0, request->SenseInfoLength);
    // With CHECK CONDITION libiscsi keeps the response's data segment: a two-byte sense length
    // (big-endian) followed by the sense bytes.
    if (task.status == SCSI_STATUS_CHECK_CONDITION && task.datain.data != nullptr &&
        task.datain.size >= 2) {
      const size_t declared = size_t(task.datain.data[0]) << 8 | task.datain.data[1];
      // The declared length is not relied on alone: 18 declared in a 12-byte segment leaves 10
      // bytes to copy.
      const size_t present = std::min(declared, size_t(task.datain.size) - 2);
      std::memcpy(sense, task.datain.data + 2, std::min(present, size_t(request->SenseInfoLength)));
    }
  }
  if (task.residual_status == SCSI_RESIDUAL_UNDERFLOW) {
    // A 4096-byte transfer with a residual of 3584 becomes 512; the minimum keeps a larger
    // residual from wrapping below zero.
    request->DataTransferLength -= uint32_t(std::min<size_t>(task.residual, request->DataTransferLength));
  }
}

}  // namespace initiator
