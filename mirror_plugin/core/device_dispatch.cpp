// The road of a SCSI command through the device: its request task from the right pool, the
// client-write blocker, the opcode dispatch (with the client's admission on an inactive node
// and its reservation check) and the completion of the command to the service.
#include <new>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/reader_dispatch.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "mirror_plugin/runtime/scsi_opcode_names.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/scsi_write_commands.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/mode_select.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/status.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane {
namespace {

// The two additional sense codes this code answers with, both sent with a qualifier of 0. 0x20
// goes with ILLEGAL REQUEST for a command nothing here serves; 0x04 goes with ABORTED COMMAND when
// the command is fine but this node cannot serve it now.
constexpr uint8_t kAscInvalidOperationCode = 0x20;
constexpr uint8_t kAscLogicalUnitNotReady = 0x04;

// For log lines and the write blocker. The pointer is borrowed from the session entry, so use it
// while that entry lives; a missing session and a session without a name both read "internal".
const char* InitiatorOf(const ssc::SessionInfo* session) {
  return session != nullptr && session->InitiatorName != nullptr ? session->InitiatorName
                                                                 : "internal";
}

void RefuseOperationCode(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidOperationCode, 0);
}

}  // namespace

// Takes a command from the service or from execScsiCommand. A result other than kStatusSuccess
// means that no task took the command and the routine will not be called, so the caller still owns
// it. After kStatusSuccess the outcome arrives through the routine, which may already have run
// before this returns.
uint32_t CHADevice::SscDispatch(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                                void* context) {
  static const char kName[] = "CHADevice::SscDispatch";
  FunctionTracer trace(kName);
  LV_ASSERT(command != nullptr);
  LV_ASSERT(routine != nullptr);
  // The refusals repeat the asserts, so that they do not depend on an assert stopping the call.
  if (command == nullptr || routine == nullptr) return ssc::kStatusInvalidParameter;
  LV_ASSERT(command->m_SenseInfoBuffer != nullptr);
  LV_ASSERT(command->m_SenseInfoBufferLength >= ssc::kFixedSenseLength);
  // Later refusals are written as sense data through SscPort_BuildErrorSense, so a command without
  // room for fixed-format sense is turned away before anything can need to write there.
  if (command->m_SenseInfoBuffer == nullptr ||
      command->m_SenseInfoBufferLength < ssc::kFixedSenseLength) {
    return ssc::kStatusInvalidParameter;
  }
  command->m_RequestStatus = ssc::kRequestPending;
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  // No session entry means the command is internal. It then shares the client pool, since only
  // partner sessions draw from m_PartnerTaskPool.
  uint32_t type = kSscRequestInternal;
  if (session != nullptr) {
    type = ClassifySession(session) == SessionKind::kPartner ? kSscRequestFromPartner : kSscRequestFromClient;
  }
  // On a connection's reader only what never waits there for a partner runs (reader_dispatch.cpp);
  // the service runs the rest on a thread of its own.
  const bool on_reader = (command->m_DispatchFlags & ssc::kDispatchOnReader) != 0;
  // Decided before a task is popped or the write blocker is entered, so there is nothing to undo
  // and the service can dispatch the same command again from another thread.
  if (on_reader && !RunsOnReader(*command, type)) return ssc::kStatusWouldWait;
  // Lives until the function returns, so it spans the blocker, the hooks and the execution as well
  // as the completion done below.
  const ConnectionReaderScope reader(on_reader);
  CTaskPool* pool = type == kSscRequestFromPartner ? &m_PartnerTaskPool : &m_ClientTaskPool;
  auto* task = static_cast<CSscRequestTask*>(pool->PopTask());
  // An empty pool is no limit: a new task is allocated and later pushed to the same pool, which
  // grows by it.
  if (task == nullptr) task = new (std::nothrow) CSscRequestTask();
  if (task == nullptr) {
    LogAlways("%s: Unable to allocate the task object, out of resources!", kName);
    return os::kErrorOutOfMemory;
  }
  LogDetail("%s: Received command(0x%02X) from '%s', pSscRequestTask = 0x%p, pTaskPool = 0x%p",
            kName, command->m_Cdb[0], InitiatorOf(session), static_cast<void*>(task),
            static_cast<void*>(pool));
  task->Initialize(this, command, type, pool, routine, context);
  // Must be set before the hooks run. A filter that takes the command over ends it through
  // onSscCompleted, which finds the task here, and CompleteSscCommandRequest reads the request
  // type from it.
  command->m_RequestTask = task;
  // Comes before the hooks and the execution, so a held write has reached neither. Its counterpart
  // is WriteCompleted in CompleteSscCommandRequest.
  go_through_client_internal_writes_blocker(task);
  switch (RunBeforeHooks(command, type)) {
    case kFilterNotMine:
      // 997 means the command is still in flight, as when ExecuteOnStorage has forwarded it. Its
      // completion may already have run on another thread, so neither task nor command may be
      // touched after this. With any other result the answer is in the command and it is completed
      // below.
      if (task->ExecuteTask() == 997) return ssc::kStatusSuccess;  // its completion finishes it
      break;
    case kFilterTakenOver:
      return ssc::kStatusSuccess;  // the filter completes it through onSscCompleted
    default:
      break;  // the filter answered it
  }
  // Complete first, push second: once in the pool the task can be popped and initialised for
  // another command while this one is still being finished.
  task->CompleteTask();
  pool->PushTask(task);
  return ssc::kStatusSuccess;
}

void CHADevice::go_through_client_internal_writes_blocker(CSscRequestTask* task) {
  const ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  write_blocker_.GoThrough(task->request_type(), command->m_Cdb[0], TargetName(),
                           InitiatorOf(ssc::FindSessionEntry(command->m_SessionInfo)));
}

// Runs one task and tells who finishes it: 0 when the answer already stands in the command and the
// caller completes it, 997 when a completion will come later. A refusal also returns 0, with its
// status or sense set.
uint32_t CHADevice::SscRequestTaskExecute(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  FunctionTracer trace(kName);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  command->m_RequestStatus = ssc::kRequestPending;
  switch (command->m_Function) {
    case ssc::kFunctionExecute:
      break;
    // Resets return before the client checks below, so they are carried out on an inactive node
    // too, and without regard to reservations or the session fence.
    case ssc::kFunctionLogicalUnitReset:
    case ssc::kFunctionTargetReset:
      OnScsiFunc_ResetDevice(command);
      return 0;
    default:
      LogAlways("%s: Function %u is not supported (pSsc = %p)!\n", kName, command->m_Function,
                static_cast<void*>(command));
      RefuseOperationCode(command);
      return 0;
  }
  // All 16 bytes are logged whatever the CDB's length, so for a 6-byte command the last ten say
  // nothing about the request.
  const uint8_t* cdb = command->m_Cdb;
  LogDetail(
      "%s: 0x%p, [0x%p, 0x%x], CDB: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
      "%02X %02X %02X %02X %02X %02X",
      kName, static_cast<void*>(command),
      command->m_DataBuffers.Count != 0 && command->m_DataBuffers.Buffers != nullptr
          ? command->m_DataBuffers.Buffers[0].Ptr
          : nullptr,
      command->m_DataTransferLength, cdb[0], cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7],
      cdb[8], cdb[9], cdb[10], cdb[11], cdb[12], cdb[13], cdb[14], cdb[15]);
  const char* target =
      session != nullptr && session->TargetName != nullptr ? session->TargetName : "";
  // Only client requests pass the admission, fence and reservation checks. A node that refuses its
  // clients must still take what its partners send and what the device issues to itself.
  switch (task->request_type()) {
    case kSscRequestFromClient:
      LogDetail("%s: Client session request '%s' to target '%s'.", kName, InitiatorOf(session),
                target);
      // The node's state is judged first: on an inactive node a client gets the not-ready answer,
      // whatever its reservations or fence would have said.
      if (AbortOnInactiveNode(command)) return 0;
      {
        // A task of a session PREEMPT AND ABORT fenced off, come before it, runs not at all.
        const SessionTaskFence::Session fenced{target, session->sessId};
        if (task_fence_.Aborted(fenced, task->arrival())) {
          LogDetail("%s: The task %p of '%s' came before the PREEMPT AND ABORT of its session: aborted.",
                    kName, static_cast<void*>(command), InitiatorOf(session));
          // TASK ABORTED carries no sense data, and the zero length tells the issuer that nothing
          // was transferred. The session may be dereferenced here without a test because
          // SscDispatch gives the client type only to commands whose session it found.
          command->m_ScsiStatus = ssc::kScsiTaskAborted;
          command->m_RequestStatus = ssc::kRequestError;
          command->m_DataTransferLength = 0;
          return 0;
        }
        // True means the check has already put the answer into the command. The task is marked as
        // running under its session only after this, so refused tasks never are.
        if (CheckReservations(*session, command)) return 0;
        task->RunsFenced(fenced);
      }
      break;
    case kSscRequestFromPartner:
      LogDetail("%s: Partner session request '%s' to target '%s'.", kName, InitiatorOf(session),
                target);
      break;
    default:
      LogDetail("%s: An internal request.", kName);
      break;
  }
  // Reached by every partner and internal request, and by the client requests that passed all the
  // checks above.
  return DispatchOpcode(task);
}

// Returns true when it has answered the command, false when the command may go on. An asynchronous
// replica is exempt whatever its state.
bool CHADevice::AbortOnInactiveNode(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  if (node_type() == ASYNCH_REPLICA) return false;
  // An active node can still have to refuse: while the word from its partners is overdue it might
  // serve data that is out of step. Active with the word in time lets all commands pass; active
  // but overdue is treated like inactive and differs only in the logged reason.
  const bool word_overdue = get_is_node_active() && IsMirrorWordOverdue();
  if (get_is_node_active() && !word_overdue) return false;
  // What describes the LUN passes, so an initiator can still discover it and read its size.
  // Anything touching data or readiness is refused: READ(10), 0x28, and TEST UNIT READY, 0x00,
  // both get the not-ready sense, which tells the initiator to look to another path.
  switch (command->m_Cdb[0]) {
    case 0x12:  // INQUIRY
    case 0x25:  // READ CAPACITY(10)
    case 0x9E:  // SERVICE ACTION IN(16)
    case 0xA0:  // REPORT LUNS
      LogDetail("%s: Pass the %s command further...", kName, ScsiOpcodeName(command->m_Cdb[0]));
      return false;
    default:
      AnswerAsInactiveNode(command,
                           word_overdue ? "waiting for its partners' word that it is in step" : "inactive");
      return true;
  }
}

void CHADevice::AnswerAsInactiveNode(ssc::LUMIVANE_SCSI_COMMAND* command, const char* state) {
  LogAlways("%s: Client's request will be aborted: the node is %s (ABORTED_COMMAND/LUN_NOT_READY).",
            "CHADevice::SscRequestTaskExecute", state);
  // ABORTED COMMAND lets the initiator retry, where ILLEGAL REQUEST would tell it that the command
  // itself was wrong. ExecuteOnStorage gives the same sense when storage is missing.
  SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscLogicalUnitNotReady, 0);
}

// Handlers whose result is returned may leave the command in flight with 997. The others have put
// their answer into the command by the time they return, and the 0 after them has it completed at
// once. A handler that starts answering later must have its result returned here, or the command
// would be completed twice.
uint32_t CHADevice::DispatchOpcode(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  // Every WRITE and WRITE AND VERIFY: the data that was written is what the medium holds, the
  // verification adds nothing.
  if (IsDataWriteCommand(command->m_Cdb[0])) return OnScsiOp_Write(task);
  switch (command->m_Cdb[0]) {
    case 0x08:  // READ(6)
    case 0x28:  // READ(10)
    case 0xA8:  // READ(12)
    case 0x88:  // READ(16)
      return OnScsiOp_Read(task);
    case 0x35:  // SYNCHRONIZE CACHE(10)
    case 0x91:  // SYNCHRONIZE CACHE(16)
      return OnScsiOp_SynchronizeCache(task);
    case 0x41:
      OnScsiOp_WriteSame(command);
      return 0;
    case 0x42:
      return OnScsiOp_Unmap(task);
    case 0x00:
      OnScsiOp_TestUnitReady(command);
      return 0;
    case 0x03:
      OnScsiOp_RequestSense(command);
      return 0;
    case 0x12:
      OnScsiOp_Inquiry(command);
      return 0;
    case 0x13:
      OnScsiOp_Verify6(command);
      return 0;
    case ssc::kModeSelect6:
    case ssc::kModeSelect10:
      OnScsiOp_ModeSelect(task);
      return 0;
    case 0x1A:
    case 0x5A:
      OnScsiOp_ModeSense(command);
      return 0;
    case 0x1B:
      OnScsiOp_StartStopUnit(command);
      return 0;
    case 0x25:
      OnScsiOp_ReadCapacity(command);
      return 0;
    case 0x2F:
    case 0xAF:
    case 0x8F:
      OnScsiOp_Verify(command);
      return 0;
    case 0x34:
    case 0x90:
      OnScsiOp_PreFetch(command);
      return 0;
    case 0x8B:
      OnScsiOp_OrWrite(command);
      return 0;
    case 0x9E:
      return OnScsiOp_ServiceActionIn16(task);
    case 0xA0:
      OnScsiOp_ReportLuns(command);
      return 0;
    case 0xA3:
      OnScsiOp_MaintenanceIn(command);
      return 0;
    case vss_protocol::kVssOperationCode:
      return DispatchShadowCopyCommand(command);
    // In SCSI, opcodes from 0xC0 up are vendor specific, so this one and 0xF3 mean something only
    // between parties that know this device.
    case 0xF2:
      return OnScsiOp_CustomWrite(task);
    case 0xF3:
      OnScsiOp_CustomControl(command);
      return 0;
    case 0x93:  // WRITE SAME(16)
      // A full snapshot synchronisation sends the stretches its snapshot does not hold as
      // unmapped zeros, for this node's storage alone; a client's is mirrored as WRITE SAME(10).
      if (task->request_type() == kSscRequestFromPartner) return ExecuteOnStorage(task);
      OnScsiOp_WriteSame(command);
      return 0;
    default:
      break;
  }
  // A command with no case is still answered, with sense 0x5 0x20/0x00, so the initiator learns
  // that the opcode is unsupported.
  LogAlways("%s: %s is not supported!", kName, ScsiOpcodeName(command->m_Cdb[0]));
  RefuseOperationCode(command);
  return 0;
}

// Hands the command to this node's own storage, with the task as the completion's context. It
// returns 997 once the storage has accepted the command, and 0 with not-ready sense when there is
// no storage interface or the forward failed.
uint32_t CHADevice::ExecuteOnStorage(CSscRequestTask* task, ssc::CompletionRoutine completion) {
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  if (m_StorageDevice.interface() == nullptr ||
      m_StorageDevice.ForwardSscCommand(command, completion, task) != 0) {
    // A node without storage (heartbeat, witness) or storage that refused the command.
    SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscLogicalUnitNotReady, 0);
    return 0;
  }
  // From here the command and task belong to the completion, which may already have run.
  return 997;
}

// The last step of a command: after-hooks, request status, write blocker, then the issuer's
// routine. The request status is worked out here from the SCSI status, so whatever a handler left
// in m_RequestStatus is overwritten.
void CHADevice::CompleteSscCommandRequest(ssc::LUMIVANE_SCSI_COMMAND* command,
                                          ssc::CompletionRoutine routine, void* context) {
  static const char kName[] = "CHADevice::CompleteSscCommandRequest";
  FunctionTracer trace(kName);
  LV_ASSERT(command != nullptr);
  LV_ASSERT(routine != nullptr);
  if (command == nullptr) return;
  // A command can get here without a task, through onSscCompleted; its type is then taken as 0.
  const auto* task = static_cast<const CSscRequestTask*>(command->m_RequestTask);
  const uint32_t type = task != nullptr ? task->request_type() : 0;
  RunAfterHooks(command, type);
  // Read after the hooks, so a status changed by a filter is the one that counts.
  const uint8_t status = command->m_ScsiStatus;
  switch (status) {
    case ssc::kScsiGood:
      command->m_RequestStatus = ssc::kRequestSuccess;
      LogDetail("%s: (%X) SCSISTAT_GOOD.", kName, command->m_Cdb[0]);
      break;
    case ssc::kScsiCheckCondition: {
      command->m_RequestStatus = ssc::kRequestErrorWithSense;
      const uint8_t* sense = command->m_SenseInfoBuffer;
      // Bytes 2, 12 and 13 are read below, hence at least 14. In fixed-format sense they hold the
      // key (low four bits), the code and its qualifier: an inactive node's refusal is logged as
      // 0xb 0x4/0x0.
      const bool has_sense = sense != nullptr && command->m_SenseInfoBufferLength >= 14;
      LogDetail("%s: (%X) CHECK_CONDITION , sense: 0x%x 0x%x/0x%x returned.", kName,
                command->m_Cdb[0], has_sense ? sense[2] & 0x0F : 0, has_sense ? sense[12] : 0,
                has_sense ? sense[13] : 0);
      break;
    }
    case ssc::kScsiConditionMet:
    case 0x10:  // INTERMEDIATE
    case 0x14:  // INTERMEDIATE-CONDITION MET
      command->m_RequestStatus = ssc::kRequestSuccess;
      LogDetail("%s:(%X) Good SCSI Status: (0x%X).", kName, command->m_Cdb[0], status);
      break;
    // None of these means that the command failed on the medium. A reservation conflict is
    // reported as busy too, and the SCSI status keeps the difference.
    case ssc::kScsiBusy:
    case ssc::kScsiReservationConflict:
    case ssc::kScsiTaskSetFull:
      command->m_RequestStatus = ssc::kRequestBusy;
      LogDetail("%s: (%X) Busy: SCSI status (0x%X)!", kName, command->m_Cdb[0], status);
      break;
    // The kScsiTaskAborted set by the session fence has no case of its own and ends here, keeping
    // its kRequestError.
    default:
      LogAlways("%s: Unknown SCSI status (0x%X)!", kName, status);
      command->m_RequestStatus = ssc::kRequestError;
      break;
  }
  // Must come before the routine, which may end the command's life: getDeviceCSCDDescriptor keeps
  // its command on the stack and leaves soon after the routine sets its event. Here m_Cdb can
  // still be read.
  if (IsHeldKindOfWrite(type, command->m_Cdb[0])) write_blocker_.WriteCompleted();
  if (routine != nullptr) routine(context);
}

}  // namespace duplane
