// The receivers of a node's share of a client's copy offload: the phases of POPULATE TOKEN and
// RECEIVE ROD TOKEN INFORMATION that a client started on a partner run here too, as tasks on the
// device's copy-offload filter whose results the partner polls, and the abort of a copy
// operation runs at once.
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/commands/receiver_tasks.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/token_tasks.h"

namespace duplane {
namespace {

// The Exec receiver reads a 4-byte operation identifier from the start of the data, so a shorter
// request is refused before that read.
constexpr uint32_t kPopulateTokenExecMinimum = 4;
constexpr uint32_t kRodTokenInfoMinimum = kSerializedCommandHeaderSize;
// Filled in with the receiver's name, the length received and the minimum, in that order; both
// numbers are cast to int to match %d.
constexpr char kShortLength[] = "%s: m_DataTransferLength (%d) can't less than %d!";

// The version and the least data a copy-offload request must carry: 0, or the refusal.
uint32_t CheckCopyRequest(const char* name, const ssc::LUMIVANE_SCSI_COMMAND& command,
                          uint32_t minimum) {
  // The version is judged before the length, so a request of another version gets the version
  // refusal even when it is also too short.
  if (receiver::Version(command) != 1) return kPartnerResultVersionNotSupported;
  // A length equal to the minimum passes. The receivers touch the data buffer only after this
  // check, so it must stay ahead of their reads and writes.
  if (receiver::Length(command) < minimum) {
    LogAlways(kShortLength, name, static_cast<int>(receiver::Length(command)),
              static_cast<int>(minimum));
    return kPartnerResultBadLength;
  }
  return kPartnerResultSuccess;
}

// Initialises and starts a copy-offload phase's task and keeps it for the partner's status
// question: 0, or the failure (the task destroyed).
template <typename Task>
uint32_t StartCopyTask(CHADevice* device, std::unique_ptr<Task> task,
                       const ssc::LUMIVANE_SCSI_COMMAND& command) {
  // Init gets the request's whole data and must succeed before the task is run. On its failure the
  // task is still owned here and goes when this function returns.
  const uint32_t error =
      task->Init(device->CopyOffloadFilter(), receiver::Data(command), receiver::Length(command));
  // RunAndKeep takes the ownership over, so nothing here may use the task afterwards.
  return error != 0 ? error : receiver::RunAndKeep(device, std::move(task));
}

}  // namespace

// Starts the first phase and answers without its outcome: success means only that the task was
// initialised, started and kept under the partner's identifier.
uint32_t CHADevice::OnScsiOp_CustomControl_PopulateTokenInit(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_PopulateTokenInit";
  FunctionTracer trace(kName);
  if (const uint32_t refused = CheckCopyRequest(kName, *command, populate_token_request::kHeader);
      refused != 0) {
    return refused;
  }
  // The task identifier is the 8-byte field at CDB byte 6, chosen by the sender; the task is built
  // with it.
  const uint64_t task_id = receiver::CdbField(*command, 6, 8);
  // Read for the log lines only; the task gets the same data through Init.
  const uint64_t token_id = LittleEndian(receiver::Data(*command), 8);
  LogDetail("%s: ullRODTokenUniqueId = 0x%" PRIx64 ", llTaskId = 0x%" PRIx64, kName, token_id,
            task_id);
  std::unique_ptr<CAsyncTaskPopulateTokenInit> task(new (std::nothrow)
                                                        CAsyncTaskPopulateTokenInit(task_id));
  // The nothrow form of new gives null when memory runs out, which is answered with a result of
  // its own rather than the general failure.
  if (!task) {
    LogAlways("%s: new(std::nothrow) CAsyncTaskPopulateTokenInit(..) failed!", kName);
    return receiver::kNoMemory;
  }
  // The move leaves the local pointer empty, so the log below uses the identifiers read earlier.
  // The exact error stays in this node's log; the partner gets only the general failure.
  if (const uint32_t error = StartCopyTask(this, std::move(task), *command); error != 0) {
    LogAlways("%s: Unable to populate token (ullRODTokenUniqueId = 0x%" PRIx64
              ") (error code 0x%x)!",
              kName, token_id, error);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PopulateTokenExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_PopulateTokenExec";
  FunctionTracer trace(kName);
  if (const uint32_t refused = CheckCopyRequest(kName, *command, kPopulateTokenExecMinimum);
      refused != 0) {
    return refused;
  }
  const uint64_t task_id = receiver::CdbField(*command, 6, 8);
  // Least significant byte first: data bytes 78 56 34 12 give 0x12345678. The value serves the log
  // lines alone.
  const uint32_t operation = static_cast<uint32_t>(LittleEndian(receiver::Data(*command), 4));
  LogDetail("%s: ulOperationId = 0x%x, llTaskId = 0x%" PRIx64, kName, operation, task_id);
  std::unique_ptr<CAsyncTaskPopulateTokenExec> task(new (std::nothrow)
                                                        CAsyncTaskPopulateTokenExec(task_id));
  if (!task) {
    LogAlways("%s: new(std::nothrow) CAsyncTaskPopulateTokenExec(..) failed!", kName);
    return receiver::kNoMemory;
  }
  if (const uint32_t error = StartCopyTask(this, std::move(task), *command); error != 0) {
    LogAlways("%s: Unable to populate token (ulOperationId = 0x%x) (error code 0x%x)!", kName,
              operation, error);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

// Goes the way of the two populate receivers, but takes no field out of the data itself: only the
// task identifier from the CDB is logged.
uint32_t CHADevice::OnScsiOp_CustomControl_ReceiveRodTokenInfo(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ReceiveRodTokenInfo";
  FunctionTracer trace(kName);
  if (const uint32_t refused = CheckCopyRequest(kName, *command, kRodTokenInfoMinimum);
      refused != 0) {
    return refused;
  }
  const uint64_t task_id = receiver::CdbField(*command, 6, 8);
  LogDetail("%s: llTaskId = 0x%" PRIx64, kName, task_id);
  std::unique_ptr<CAsyncTaskReceiveRODTokenInfo> task(new (std::nothrow)
                                                          CAsyncTaskReceiveRODTokenInfo(task_id));
  if (!task) {
    LogAlways("%s: new(std::nothrow) CAsyncTaskReceiveRODTokenInfo(..) failed!", kName);
    return receiver::kNoMemory;
  }
  if (const uint32_t error = StartCopyTask(this, std::move(task), *command); error != 0) {
    LogAlways("%s: Unable to receive rod token information token, error code 0x%x!", kName, error);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

// Unlike the phases above, this keeps no task: the filter is called directly and its outcome is
// written into the command's own data buffer before returning.
uint32_t CHADevice::OnScsiOp_CustomControl_CopyAbortOperation(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_CopyAbortOperation";
  FunctionTracer trace(kName);
  // The minimum here is the size of the reply, because the request's one argument comes in the CDB
  // and the buffer is only written to.
  if (const uint32_t refused =
          CheckCopyRequest(kName, *command, static_cast<uint32_t>(kAbortReplySize));
      refused != 0) {
    return refused;
  }
  const uint32_t operation = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  LogDetail("%s: ulOperationId = 0x%x", kName, operation);
  CInternalScsiCommand abort;
  abort.UseOwnSenseArea();
  // The list identifier of COPY OPERATION ABORT, in the CDB's own byte order.
  for (int byte = 0; byte < 4; ++byte) {
    // For operation 0x12345678 the shifts 24, 16, 8 and 0 put 12 34 56 78 into CDB bytes 2 to 5,
    // most significant byte first.
    abort.record().m_Cdb[2 + byte] = static_cast<uint8_t>(operation >> (24 - 8 * byte));
  }
  CHADeviceSscFilterExtendedCopyODX* filter = CopyOffloadFilter();
  // Stays 1 when there is no filter to ask; otherwise the filter's return value replaces it.
  uint8_t result = 1;
  if (filter != nullptr) {
    result = filter->onCopyAbortOperationFromPartner(&abort.record());
  } else {
    // A node without copy offload knows no copy operation.
    SscScsi_SetSenseData(&abort.record(), ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  }
  uint8_t* answer = receiver::Data(*command);
  // The reply is the result in byte 0, the SCSI status in byte 1 and the fixed-length sense from
  // byte 2.
  answer[0] = result;
  answer[1] = abort.record().m_ScsiStatus;
  std::memcpy(answer + 2, abort.sense(), ssc::kFixedSenseLength);
  // Success says that the reply is filled in, even when the abort was refused; the sender has to
  // look at the reply for that.
  return kPartnerResultSuccess;
}

}  // namespace duplane
