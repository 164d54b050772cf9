/*
 * Carries a mirrored device's token copy commands across its nodes and settles on one answer for
 * the client. On the receiving node a populate operation sends an init task to the qualifying
 * partners, then an exec task from its worker, and follows both through AwaitPartnerTask. The
 * entry points ending in FromPartner are the other end of those tasks and work on the local copy
 * manager. A partner that cannot be reached or runs too long goes to Resolve, which says whether
 * the mirror goes on without it or this node has shut down. The partner list is taken anew for
 * each phase, so the exec phase may meet other partners than the init phase did.
 */
#include "mirror_plugin/core/ha_odx_filter.h"

#include <cinttypes>
#include <new>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/receive_rod_token_info_operation.h"
#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint32_t kTaskRunning = 997;
// The result's bytes: the partner filter's result, the SCSI status, fixed sense from byte 2.
constexpr size_t kResultStatusAt = 1, kResultSenseAt = 2;

// One partner task of a phase.
struct PartnerTaskWait {
  // Index into the PopulatePartners object the task was sent through; it has a meaning only while
  // that object lives.
  size_t partner;
  uint64_t task_id;
  // Filled by Poll: 20 bytes, of which byte 0 is the filter's result, byte 1 the SCSI status and
  // the remaining 18 the sense.
  uint8_t result[kPartnerTaskResultLength];
};

// kFailed means the partner reported an error for the task, kNotCarried that the question itself
// did not get through. Callers keep them apart: kNotCarried and kTimedOut hand the partner to
// Resolve, kFailed does not.
enum class TaskEnd { kDone, kFailed, kNotCarried, kTimedOut, kCancelled };

// Polls one task until it is no longer running, a second apart, for at most `limit_ms`, or until
// `cancelled` is signalled: an operation whose device goes must not hold it up to the limit.
TaskEnd AwaitPartnerTask(PopulatePartners& partners, PartnerTaskWait* wait, uint32_t limit_ms,
                         os::Waitable& cancelled, const char* name, const char* phase,
                         uint32_t* status, uint32_t* error) {
  // The deadline is checked after a poll, so even a limit of 0 asks the partner once. With 60000
  // ms and a pause of 1000 ms, a stuck task is asked about 60 times.
  const uint64_t deadline = os::MonotonicMilliseconds() + limit_ms;
  for (;;) {
    if (const uint32_t polled =
            partners.Poll(wait->partner, wait->task_id, status, error, wait->result);
        polled != 0) {
      LogAlways("%s: EXITing with failure, SendGetAsyncTaskStatusCommand() for partner node '%s' "
                "through sync channel failed, error code 0x%x!",
                name, partners.Name(wait->partner).c_str(), polled);
      // One failed poll ends the wait without a retry, although the task may still be running on
      // the partner.
      return TaskEnd::kNotCarried;
    }
    if (*status != kTaskRunning) {
      if (*status != 0) {
        LogAlways("%s: '%s' task 0x%" PRIx64 " has been failed, status 0x%x, error code 0x%x", name,
                  phase, wait->task_id, *status, *error);
        return TaskEnd::kFailed;
      }
      LogDetail("%s: '%s' task 0x%" PRIx64 " has been complete.", name, phase, wait->task_id);
      return TaskEnd::kDone;
    }
    LogDetail("%s: '%s' task 0x%" PRIx64 " is not finished yet.", name, phase, wait->task_id);
    // A partner whose task never ends must not hold the client and the partner list for ever.
    if (os::MonotonicMilliseconds() >= deadline) {
      LogAlways("%s: '%s' task 0x%" PRIx64 " still runs after %u ms; the partner '%s' is taken as "
                "failed.",
                name, phase, wait->task_id, limit_ms, partners.Name(wait->partner).c_str());
      return TaskEnd::kTimedOut;
    }
    // This wait is also the pause between polls, so a cancel ends it at once instead of after the
    // full second.
    if (os::WaitForOne(cancelled, kPartnerTaskPollMs) == os::kWaitObject0) {
      LogAlways("%s: '%s' task 0x%" PRIx64 " is no longer awaited: the operation is cancelled.",
                name, phase, wait->task_id);
      return TaskEnd::kCancelled;
    }
  }
}

// Rebuilds the partner's refusal on the client's command. Fixed sense keeps the key in byte 2 and
// the additional code and qualifier in bytes 12 and 13, which are bytes 4, 14 and 15 of the
// result. The mask drops the flag bits that share the key's byte.
void PassPartnerSense(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* result) {
  const uint8_t* sense = result + kResultSenseAt;
  SscScsi_SetSenseData(command, sense[2] & 0x0F, sense[12], sense[13]);
}

// Used when this node has shut down, and also for an init task that failed without a SCSI answer
// that could be passed on.
void ShutDownAnswer(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, kAscNotReady, 0);
}

// Enters the section shared by all nodes for the life of the object, when there is one.
class OdxSection {
 public:
  // Leave needs the value Enter returned, so it is kept for the destructor. Without a section both
  // steps are skipped and the command runs unserialised between the nodes.
  explicit OdxSection(CDistributedCriticalSection* section)
      : section_(section), entry_(section != nullptr ? section->Enter() : 0) {}
  ~OdxSection() {
    if (section_ != nullptr) section_->Leave(entry_);
  }
  // A copy would leave the section a second time for a single entry.
  OdxSection(const OdxSection&) = delete;
  OdxSection& operator=(const OdxSection&) = delete;

 private:
  CDistributedCriticalSection* const section_;
  const uint16_t entry_;
};

}  // namespace

// The mirror and the lock are held as plain pointers and not released here, so both must outlive
// the filter.
CHADeviceSscFilterExtendedCopyODX::CHADeviceSscFilterExtendedCopyODX(
    SscScsiCommandExecutorEx* executor, OdxMirror* mirror, CDistributedCriticalSection* odx_lock,
    CCopyManager* manager)
    : SscFilterExtendedCopyODX(executor, manager), mirror_(mirror), odx_lock_(odx_lock) {}

bool CHADeviceSscFilterExtendedCopyODX::CountsWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  // Internal writes need not be balanced by the count: only the sessions' are counted.
  return command.m_SessionInfo != nullptr;
}

// The partner write opcode goes straight to the write hook and bypasses the base dispatch, so data
// arriving from a partner invalidates local RODs as a client's write does.
uint32_t CHADeviceSscFilterExtendedCopyODX::onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command->m_Cdb[0] == kOpPartnerWrite) return onBeforeWrite(command);
  return SscFilterExtendedCopyODX::onBeforeExec(command);
}

uint32_t CHADeviceSscFilterExtendedCopyODX::CopyOperationAbort(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  // What the single nodes answered is not looked at: SetGood comes last, so the client gets GOOD
  // even when no node knew the list identifier.
  mirror_->AbortEverywhere(command, copy_manager());
  SetGood(command);
  return kFilterAnswered;
}

// The section is held until the return, so it covers drawing the ROD identifier as well as
// starting the operation. The operation lives on the heap because its worker can go on after this
// call; once handed to ExecutePopulateToken it is not touched here again.
uint32_t CHADeviceSscFilterExtendedCopyODX::onPopulateToken(ssc::LUMIVANE_SCSI_COMMAND* command) {
  OdxSection section(odx_lock_);
  auto* operation = new (std::nothrow) CHAPopulateTokenOperation(
      command, this, executor(), copy_manager(), copy_manager()->GetNextRODTokenUniqueId());
  if (operation == nullptr) {
    LogAlways("%s: new CHAPopulateTokenOperation(..) failed!",
              "CHADeviceSscFilterExtendedCopyODX::onPopulateToken");
    SscScsi_SetSenseData(command, ssc::kSenseNotReady, kAscInsufficientResources,
                         kAscqInsufficientResources);
    return kFilterAnswered;
  }
  return copy_manager()->ExecutePopulateToken(operation);
}

uint32_t CHADeviceSscFilterExtendedCopyODX::onReceiveRODTokenInfo(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  OdxSection section(odx_lock_);
  // The last argument is true for a client's request and false for a partner's: it decides whether
  // this node lets the operation go after reporting on it.
  CReceiveRODTokenInfoOperation operation(command, executor(), copy_manager(), true);
  return operation.Execute();
}

// Takes the identifier the sending node drew instead of drawing one here. A result of kTokenGoOn
// means the operation is listed and waits for the exec phase, which finds it by list identifier.
// The shared section is not entered on this side; the client hook on the sending node does that.
uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenInitFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t rod_unique_id) {
  auto* operation = new (std::nothrow)
      CHAPartnerPopulateTokenOperation(command, this, executor(), copy_manager(), rod_unique_id);
  if (operation == nullptr) {
    LogAlways("%s: (std::nothrow) CHAPartnerPopulateTokenOperation(..) failed!",
              "CHADeviceSscFilterExtendedCopyODX::onPopulateTokenInitFromPartner");
    SscScsi_SetSenseData(command, ssc::kSenseNotReady, kAscInsufficientResources,
                         kAscqInsufficientResources);
    return 1;
  }
  const uint32_t result = copy_manager()->ExecutePopulateTokenInitPhase(operation);
  // After a refusal the sense is left as the init phase set it, because the sending node copies it
  // into the client's answer.
  if (result != kTokenGoOn) {
    operation->Dereference();  // not listed: nobody else holds it
  } else {
    SetGood(command);
  }
  return static_cast<uint8_t>(result);
}

uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenExecFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t list_id) {
  // This phase arrives as a command of its own, so the executor and that command are passed along
  // with the identifier of the listed operation.
  return static_cast<uint8_t>(copy_manager()->ExecutePopulateTokenExecPhase(executor(), command, list_id));
}

void CHADeviceSscFilterExtendedCopyODX::onReceiveRODTokenInfoFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  // The client asks on the node it started the operation on; that node lets it go.
  CReceiveRODTokenInfoOperation operation(command, executor(), copy_manager(), false);
  operation.Execute();
}

uint8_t CHADeviceSscFilterExtendedCopyODX::onCopyAbortOperationFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  CCopyOperationAbort abort(copy_manager(), executor(), command);
  return static_cast<uint8_t>(copy_manager()->CopyOperationAbort(&abort));
}

CHAPopulateTokenOperation::CHAPopulateTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                     CHADeviceSscFilterExtendedCopyODX* filter,
                                                     SscScsiCommandExecutorEx* executor,
                                                     CCopyManager* manager, uint64_t rod_unique_id)
    : CPopulateTokenOperation(command, filter, executor, manager, rod_unique_id),
      ha_filter_(filter) {}

// Checks locally first, so a command this node refuses never reaches a partner. The init tasks are
// all sent before the first is awaited, which lets the partners work side by side. The waits
// follow one another, each with its own limit: two stuck partners at 60000 ms can hold the command
// for about two minutes.
uint32_t CHAPopulateTokenOperation::InitializeAndValidate() {
  static const char kName[] = "CHAPopulateTokenOperation::InitializeAndValidate";
  static const char kPhase[] = "Run populate token (initialization phase)";
  const uint32_t status = CPopulateTokenOperation::InitializeAndValidate();
  if (status == kTokenFinished) return kTokenFinished;
  if (status != kTokenGoOn) {
    LogAlways("%s: Invalid initialization status(%d)!", kName, static_cast<int>(status));
    return kTokenFinished;
  }
  if (const uint32_t built =
          CreateBufferForPartnerPopulateTokenCommand_CMD_V1(m_pSsc, rod_unique_id(), &partner_request_);
      built != 0) {
    LogAlways("%s: EXITing with failure, CreateBufferForPartnerPopulateTokenCommand_CMD_V1() failed, "
              "error code %d!",
              kName, static_cast<int>(built));
    SscScsi_SetSenseData(m_pSsc, ssc::kSenseNotReady, kAscInsufficientResources,
                         kAscqInsufficientResources);
    return kTokenFinished;
  }
  std::unique_ptr<PopulatePartners> partners = ha_filter_->mirror()->TakePartners();
  std::vector<PartnerTaskWait> waits;
  bool failed = false, shut_down = false;
  // The partners that listed the operation give it up again when the command fails.
  auto fail = [&](bool node_shut_down) {
    // Reads `waits` by reference at the time of the call, when it has been narrowed to the
    // partners that listed the operation.
    for (const PartnerTaskWait& wait : waits) partners->SendAbort(wait.partner, GetId());
    // Without a shutdown the sense is already in the command, set by the loop that awaits the
    // tasks.
    if (node_shut_down) ShutDownAnswer(m_pSsc);
    return kTokenFinished;
  };
  for (size_t i = 0; i < partners->Count(); ++i) {
    const uint64_t task_id = partners->NewTaskId();
    if (!partners->Qualifies(i)) continue;
    if (partners->SendInit(i, task_id, partner_request_) == 0) {
      waits.push_back({.partner = i, .task_id = task_id, .result = {}});
      continue;
    }
    LogAlways("%s:  EXITing with failure, SendAsyncPopulateTokenInitCommand() failed for '%s' "
              "partner node!",
              kName, partners->Name(i).c_str());
    // When Resolve returns false the mirror goes on without this partner and the next one is
    // tried. When it returns true nothing more is sent, but the tasks already under way are still
    // awaited below.
    if (partners->Resolve(i)) {
      shut_down = true;
      break;
    }
  }
  // Every task sent is awaited, also after one failed, so that each partner that listed the
  // operation is known and can be told to give it up.
  std::vector<PartnerTaskWait> listed;
  for (PartnerTaskWait& wait : waits) {
    uint32_t task_status = 0, error = 0;
    switch (AwaitPartnerTask(*partners, &wait, ha_filter_->partner_task_limit_ms(),
                             cancel_signal(), kName, kPhase, &task_status, &error)) {
      case TaskEnd::kDone:
        // A finished task says only that the partner ran it; the SCSI status in the result says
        // whether the partner accepted the operation.
        if (wait.result[kResultStatusAt] == ssc::kScsiGood) {
          listed.push_back(wait);
        } else if (!failed && !shut_down) {
          // The partner refused what this node accepted: its answer is the client's.
          PassPartnerSense(m_pSsc, wait.result);
          // Later refusals leave the sense alone, so the client sees the first one in list order.
          failed = true;
        }
        break;
      case TaskEnd::kFailed:
      case TaskEnd::kCancelled:  // not listed yet, so never cancelled here; a failure if it were
        if (!failed && !shut_down) ShutDownAnswer(m_pSsc);
        failed = true;
        break;
      case TaskEnd::kNotCarried:
      case TaskEnd::kTimedOut:
        // A partner lost here without a shutdown does not fail the command; it is simply missing
        // from `listed`.
        if (partners->Resolve(wait.partner)) shut_down = true;
        break;
    }
  }
  // With three partners of which the second refuses, the first and third are told to abort and the
  // second is not.
  waits = listed;
  // Tested before `failed`, so the shutdown answer replaces a partner's sense that may already be
  // set.
  if (shut_down) return fail(true);
  if (failed) return fail(false);
  return kTokenGoOn;
}

// Gives up a reference on the operation at each exit. That may destroy it, so no member may be
// used after Dereference. With IMMED the command is neither answered nor completed here, and the
// partners' tasks are not awaited.
uint32_t CHAPopulateTokenOperation::copyOperationWorker() {
  static const char kName[] = "CHAPopulateTokenOperation::copyOperationWorker";
  static const char kPhase[] = "Run populate token";
  std::unique_ptr<PopulatePartners> partners = ha_filter_->mirror()->TakePartners();
  std::vector<PartnerTaskWait> waits;
  for (size_t i = 0; i < partners->Count(); ++i) {
    const uint64_t task_id = partners->NewTaskId();
    if (!partners->Qualifies(i)) continue;
    if (const uint32_t sent = partners->SendExec(i, task_id, GetId()); sent != 0) {
      LogAlways("%s: EXITing with failure, (*itrPartner)->SendAsyncPopulateTokenExecCommand() for "
                "partner node '%s' through sync channel failed, error code 0x%x!",
                kName, partners->Name(i).c_str(), sent);
      if (partners->Resolve(i)) {
        // The read is never started on this way out, so the final status and the completion time
        // are set by hand.
        SetStatus(kCopyCompletedPartially);
        UpdateCompletionTime();
        if (!immediate()) {
          ShutDownAnswer(m_pSsc);
          m_pExecutorEx->onSscCompleted(m_pSsc);
        }
        Dereference();
        return 0;
      }
      continue;
    }
    waits.push_back({.partner = i, .task_id = task_id, .result = {}});
  }
  // The local read runs on this thread after the partners' were started, so the reads overlap
  // instead of adding up.
  ExecuteInternal();
  if (!immediate()) {
    // The command is not handed back before onSscCompleted below, so a partner's outcome can still
    // change this answer.
    AnswerClient();
    std::vector<PartnerTaskWait> done;
    bool cancelled = false;
    for (PartnerTaskWait& wait : waits) {
      // Once cancelled, the partners' reads still running are told to give the operation up.
      if (cancelled) {
        partners->SendAbort(wait.partner, GetId());
        continue;
      }
      uint32_t task_status = 0, error = 0;
      switch (AwaitPartnerTask(*partners, &wait, ha_filter_->partner_task_limit_ms(),
                               cancel_signal(), kName, kPhase, &task_status, &error)) {
        case TaskEnd::kDone:
          done.push_back(wait);
          break;
        case TaskEnd::kFailed:
          break;  // the partner's read is its own; the client's copy stands
        case TaskEnd::kNotCarried:
        case TaskEnd::kTimedOut:
          if (partners->Resolve(wait.partner)) ShutDownAnswer(m_pSsc);
          break;
        case TaskEnd::kCancelled:
          partners->SendAbort(wait.partner, GetId());
          SscScsi_SetSenseData(m_pSsc, kSenseCopyAborted, kAscCommandsCleared,
                               kAscqCommandsClearedByDevice);
          cancelled = true;
          break;
      }
    }
    // A partner's bad status counts only while the answer is still GOOD, so a local failure, a
    // shutdown or a cancel keeps its own sense. Among the partners the first in list order wins.
    if (m_pSsc->m_ScsiStatus == ssc::kScsiGood) {
      for (const PartnerTaskWait& wait : done) {
        if (wait.result[kResultStatusAt] != ssc::kScsiGood) {
          PassPartnerSense(m_pSsc, wait.result);
          break;
        }
      }
    }
    m_pExecutorEx->onSscCompleted(m_pSsc);
  }
  // Releases the partner list before the reference, so nothing of this phase is still held when
  // the operation may be destroyed.
  partners.reset();
  Dereference();
  return 0;
}

uint32_t CHAPartnerPopulateTokenOperation::Execute() {
  static const char kName[] = "CHAPartnerPopulateTokenOperation::Execute";
  if (immediate()) {
    SetStatus(kCopyInBackground);
    // Taken before queueing because the worker may finish, and drop its reference, before
    // QueueWorker returns. If queueing fails it is given back and the read runs on this thread, as
    // it does without IMMED.
    Reference();
    if (QueueWorker()) {
      SetGood(m_pSsc);
      return kTokenFinished;
    }
    Dereference();
    LogAlways("%s: QueueUserWorkItem() failed (err %u). Operation will be perfomed synchronously.",
              kName, 8u);
  }
  SetStatus(kCopyInForeground);
  ExecuteInternal();
  // Only a terminated copy is reported as aborted. The command carries its answer in both cases,
  // so the result is kTokenFinished either way.
  if (GetStatus() == kCopyTerminated) {
    SscScsi_SetSenseData(m_pSsc, kSenseCopyAborted, kAscCommandsCleared,
                         kAscqCommandsClearedByDevice);
  } else {
    SetGood(m_pSsc);
  }
  return kTokenFinished;
}

}  // namespace duplane
