// Between a pass-through request and the libiscsi task that carries it: the checks a request
// must pass, the task that moves data directly in or out of the caller's buffer, and the
// outcome written back into the request. Pure functions; any thread.
#pragma once

#include <cstddef>

#include "platform/iscsi/common/pass_through.h"
#include "platform/os/error.h"

struct scsi_task;

namespace initiator {

// kErrorSuccess when the request can be sent: a CDB of 1 to 16 bytes, DataIn one of its three
// values, a data buffer whenever data moves, and a sense area (SenseInfoOffset,
// SenseInfoLength) that lies inside the first `request_size` bytes of the request and past its
// header. kErrorInvalidParameter otherwise.
os::ErrorCode CheckRequest(const ScsiPassThroughRequest& request, size_t request_size);

// A new libiscsi task for a checked request; its data phase reads from or writes into the
// request's DataBuffer in place. Null when memory is short. Free it with scsi_free_scsi_task.
scsi_task* NewTaskFor(const ScsiPassThroughRequest& request);

// Writes the outcome of a finished task into its request: ScsiStatus, the sense bytes the
// target returned (cut to SenseInfoLength, the rest of the sense area zeroed) and, after an
// underflow, the bytes actually moved in DataTransferLength.
void StoreOutcome(const scsi_task& task, ScsiPassThroughRequest* request);

// Whether a libiscsi completion status is a SCSI status byte from the target (rather than
// one of libiscsi's own outcomes: cancelled, failed, timed out).
bool IsScsiStatus(int libiscsi_status);

}  // namespace initiator
