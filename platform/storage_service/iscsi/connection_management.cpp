// The non-SCSI requests of the full feature phase: NOP-Out, task management, text
// (SendTargets) and logout.
#include <algorithm>
#include <cstring>

#include "platform/storage_service/iscsi/connection.h"
#include "platform/storage_service/iscsi/session_registry.h"
#include "platform/storage_service/iscsi/target_commands.h"
#include "platform/storage_service/iscsi/task.h"
#include "platform/storage_service/iscsi/text_keys.h"
#include "platform/os/send_batch.h"

namespace storage_service::iscsi {
namespace {

// The initiator pairs an answer with its request by the task tag, so that is copied from
// `request`. The answer starts out as final; HandleText replaces the flags when more text is to
// follow.
OutgoingPdu MakeResponse(Opcode opcode, const uint8_t* request) {
  OutgoingPdu pdu;
  pdu.header[bhs::kOpcode] = uint8_t(opcode);
  pdu.header[bhs::kFlags] = bhs::kFinalBit;
  Store32(pdu.header + bhs::kInitiatorTaskTag, Load32(request + bhs::kInitiatorTaskTag));
  pdu.status = OutgoingPdu::Status::kAssign;
  return pdu;
}

}  // namespace

// False means the request must be dropped: its number is outside the window, or the same number is
// already held ahead. An immediate request uses up no number and passes unchecked. With 10
// expected and 12 inside the window, a request numbered 12 is served at once and 12 goes into
// `numbers_ahead_`; a second 12 then returns false.
bool Connection::TakeCommandNumber(const Pdu& pdu, uint32_t cmd_sn) {
  if (pdu.header[bhs::kOpcode] & bhs::kImmediateBit) return true;
  switch (window_.Classify(cmd_sn)) {
    case CommandWindow::Position::kOutside:
      return false;
    case CommandWindow::Position::kAhead:
      if (NumberHeldAhead(cmd_sn)) return false;
      break;
    case CommandWindow::Position::kExpected:
      break;
  }
  CountReceived(cmd_sn);  // a request ahead is answered now, its number taken later
  return true;
}

// Marks a number as used, whether its request was served, aborted while held, or never arrived.
// The expected number moves the window, and the held tasks are looked at only after that, because
// the move may have made one of them due. A number outside the window changes nothing, so counting
// an old one again does no harm.
void Connection::CountReceived(uint32_t cmd_sn) {
  switch (window_.Classify(cmd_sn)) {
    case CommandWindow::Position::kExpected:
      window_.Advance(false);
      AdmitHeldTasks();
      break;
    case CommandWindow::Position::kAhead:
      if (!NumberHeldAhead(cmd_sn)) numbers_ahead_.push_back(cmd_sn);
      break;
    case CommandWindow::Position::kOutside:
      break;
  }
}

// A number ahead of the window can be in one of two places: `numbers_ahead_` for requests already
// dealt with, `held_` for tasks that still wait for their turn. Both have to be searched to
// recognise a repeat.
bool Connection::NumberHeldAhead(uint32_t cmd_sn) const {
  return std::find(numbers_ahead_.begin(), numbers_ahead_.end(), cmd_sn) !=
             numbers_ahead_.end() ||
         std::any_of(held_.begin(), held_.end(),
                     [&](const Task* task) { return task->cmd_sn_ == cmd_sn; });
}

// A dropped request still has its data skipped, since the next header follows that data in the
// stream.
bool Connection::HandleNopOut(const Pdu& pdu) {
  if (!TakeCommandNumber(pdu, Load32(pdu.header + nop::kCmdSn))) return SkipData(pdu);
  if (!ReadSegment(pdu)) return false;
  // Tested only after ReadSegment, so that the data of a ping that wants no answer is off the
  // stream too.
  if (Load32(pdu.header + bhs::kInitiatorTaskTag) == kReservedTag) return true;  // no answer
  OutgoingPdu nop = MakeResponse(Opcode::kNopIn, pdu.header);
  std::memcpy(nop.header + bhs::kLun, pdu.header + bhs::kLun, 8);
  // The reserved transfer tag marks this NOP-In as an answer, one that asks for no NOP-Out in
  // return.
  Store32(nop.header + nop::kTargetTransferTag, kReservedTag);
  // The ping data is echoed up to the length the initiator accepts: with a limit of 4096, a ping
  // of 6000 bytes gets its first 4096 back. The span points into `segment_`, which must stay
  // unchanged while the answer is sent.
  nop.data = std::span<const uint8_t>(segment_).first(
      std::min<size_t>(segment_.size(), parameters_.initiator_max_recv_data_segment_length));
  return writer_.Send(nop);
}

// Ends the live tasks that `match` picks and returns only when no awaited task of the connection
// is left. `match` runs with `tasks_mutex_` held, so it must not take that lock, and the caller
// must not hold it either.
void Connection::AbortTasks(const std::function<bool(const Task&)>& match) {
  std::vector<Task*> unsubmitted;
  std::vector<Task*> submitted;
  {
    std::lock_guard lock(tasks_mutex_);
    for (const auto& stored : task_storage_) {
      Task* task = stored.get();
      if (!task->live_ || !match(*task)) continue;
      // A task still receiving its data has not reached the backend, so no completion will come
      // for it. It is released below and must not be counted in `awaited_`, or the wait would not
      // end.
      if (task->state_ == Task::State::kReceiving) {
        unsubmitted.push_back(task);
        continue;
      }
      // The flag keeps a task from being counted twice. Tasks past the submitted state are awaited
      // as well, though there is nothing left to abort in them.
      if (!task->awaited_) {
        task->awaited_ = true;
        ++awaited_;
      }
      if (task->state_ == Task::State::kSubmitted && !task->aborted_) {
        task->aborted_ = true;
        submitted.push_back(task);
      }
    }
  }
  for (Task* task : unsubmitted) {
    // Both lists hold plain pointers, so the task has to leave them before ReleaseTask makes it
    // available for another command.
    std::erase(unsolicited_, task);
    // An aborted command still counts as received, or the window would wait for it forever.
    if (std::erase(held_, task) > 0) CountReceived(task->cmd_sn_);
    ReleaseTask(*task);
  }
  for (Task* task : submitted) task->backend_->Abort(*task);
  // A task may end only once its answer is out, which this thread's batch may hold back.
  os::SendBatch::SendHeldNow();
  // The count is checked before sleeping, so tasks that ended between the abort and this line are
  // not missed.
  std::unique_lock lock(tasks_mutex_);
  tasks_released_.wait(lock, [this] { return awaited_ == 0; });
}

// Aborts this connection's submitted commands on one LUN on behalf of another session. Unlike
// AbortTasks it does not wait for them to end: the result is the number of commands asked to
// abort, and those already being aborted are left out.
size_t Connection::AbortLunTasksForOtherSession(uint64_t lun) {
  std::vector<Task*> submitted;
  {
    std::lock_guard lock(tasks_mutex_);
    for (const auto& stored : task_storage_) {
      Task* task = stored.get();
      if (!task->live_ || task->state_ != Task::State::kSubmitted || task->aborted_ ||
          task->command_.function != TaskFunction::kExecute || task->command_.lun != lun) {
        continue;
      }
      task->aborted_ = true;
      ++task->holds_;  // this thread is not the receive thread: the task must not be reused yet
      submitted.push_back(task);
    }
  }
  // The backends are called without the lock; the hold taken above keeps each pointer valid
  // meanwhile.
  for (Task* task : submitted) task->backend_->Abort(*task);
  std::lock_guard lock(tasks_mutex_);
  for (Task* task : submitted) {
    // A parked task finished while it was held and could not go back to the free list then.
    // Whoever drops the last hold puts it there; a task that is not parked is still running and
    // takes the usual way when it ends.
    if (--task->holds_ == 0 && task->parked_) {
      task->parked_ = false;
      free_tasks_.push_back(task);
    }
  }
  return submitted.size();
}

// Sends one reset per LUN to its backend as a task of its own and waits until they are all done.
// The entries must stay valid until then.
void Connection::ResetBackends(TaskFunction function, const std::vector<const LunEntry*>& luns) {
  for (const LunEntry* entry : luns) {
    Task* task = AllocateTask();
    if (!task) continue;
    task->command_.function = function;
    task->command_.lun = entry->lun;
    task->command_.session = &session_;
    task->backend_ = entry->backend.get();
    {
      // State and count are set before Submit because the backend may finish the task at once, on
      // another thread. Counted later, the completion could come before the task was awaited.
      std::lock_guard lock(tasks_mutex_);
      task->state_ = Task::State::kSubmitted;
      task->awaited_ = true;
      ++awaited_;
    }
    entry->backend->Submit(*task);
  }
  os::SendBatch::SendHeldNow();
  std::unique_lock lock(tasks_mutex_);
  tasks_released_.wait(lock, [this] { return awaited_ == 0; });
}

// The answer is sent only after AbortTasks and ResetBackends have returned, so it tells the
// initiator that the affected tasks have really ended. False ends the connection: after a failed
// read or write, and after an answered cold reset.
bool Connection::HandleTaskManagement(const Pdu& pdu) {
  const uint8_t* h = pdu.header;
  const auto function = TaskManagementFunction(h[bhs::kFlags] & task_management::kFunctionMask);
  const uint32_t cmd_sn = Load32(h + task_management::kCmdSn);
  const uint32_t referenced = Load32(h + task_management::kReferencedTaskTag);
  const uint32_t ref_cmd_sn = Load32(h + task_management::kRefCmdSn);
  if (!TakeCommandNumber(pdu, cmd_sn)) return SkipData(pdu);
  if (!SkipData(pdu)) return false;
  // An undecodable LUN is not an error yet: aborting a single task and resetting the target do not
  // use the field.
  const uint64_t lun = DecodeLun(h + bhs::kLun).value_or(~uint64_t(0));
  const LunEntry* lun_entry = nullptr;
  std::vector<const LunEntry*> all_luns;
  for (const LunEntry& entry : target_->luns) {
    all_luns.push_back(&entry);
    if (entry.lun == lun) lun_entry = &entry;
  }
  // Limited to SCSI commands, so that reset tasks, which also carry a LUN, are not matched.
  auto on_lun = [lun](const Task& task) {
    return task.command_.function == TaskFunction::kExecute && task.command_.lun == lun;
  };

  auto response = TaskManagementResponse::kFunctionComplete;
  bool close_target = false;
  switch (function) {
    case TaskManagementFunction::kAbortTask: {
      bool found = false;
      // AbortTasks returns nothing, so the predicate itself notes whether the referenced command
      // was there.
      AbortTasks([&](const Task& task) {
        const bool hit = task.command_.function == TaskFunction::kExecute &&
                         task.command_.task_tag == referenced;
        found = found || hit;
        return hit;
      });
      // A task that is not there but whose CmdSN is still in the window (it never arrived)
      // counts as received, so its abort is complete.
      if (found) break;
      // Say an abort numbered 12 names command 10, which was lost on the way. 10 is still in the
      // window and comes before 12, so it is counted as received and the abort succeeds. Had 10
      // been received and finished, it would be outside the window and the answer would be that
      // the task does not exist.
      if (window_.Classify(ref_cmd_sn) != CommandWindow::Position::kOutside &&
          SerialLess(ref_cmd_sn, cmd_sn)) {
        CountReceived(ref_cmd_sn);
      } else {
        response = TaskManagementResponse::kTaskDoesNotExist;
      }
      break;
    }
    case TaskManagementFunction::kAbortTaskSet:
      if (!lun_entry) {
        response = TaskManagementResponse::kLunDoesNotExist;
        break;
      }
      AbortTasks(on_lun);
      break;
    case TaskManagementFunction::kLogicalUnitReset:
      if (!lun_entry) {
        response = TaskManagementResponse::kLunDoesNotExist;
        break;
      }
      // The session's own commands on the LUN are finished before the reset is submitted, so none
      // of them overlaps it.
      AbortTasks(on_lun);
      ResetBackends(TaskFunction::kLogicalUnitReset, {lun_entry});
      break;
    case TaskManagementFunction::kTargetWarmReset:
    case TaskManagementFunction::kTargetColdReset:
      AbortTasks([](const Task&) { return true; });
      ResetBackends(TaskFunction::kTargetReset, all_luns);
      // Warm and cold reset do the same work up to here; only the cold one goes on to close the
      // sessions.
      close_target = function == TaskManagementFunction::kTargetColdReset;
      break;
    case TaskManagementFunction::kTaskReassign:
      response = TaskManagementResponse::kReassignNotSupported;
      break;
    default:
      response = TaskManagementResponse::kFunctionNotSupported;
      break;
  }
  OutgoingPdu answer = MakeResponse(Opcode::kTaskManagementResponse, h);
  answer.header[task_management::kResponse] = uint8_t(response);
  if (!writer_.Send(answer)) return false;
  if (!close_target) return true;
  // A cold reset ends every session of the target, this one included, once it is answered.
  writer_.Flush();
  registry_.CloseTarget(target_->name);
  return false;
}

// Joins the portals with NUL between them and none at the end, the form that HandleText splits
// again. Portals A and B with group tag 1 give "A,1", NUL, "B,1". With no portals configured, the
// address this connection came in on is reported.
std::string Connection::TargetAddressText() const {
  std::string text;
  const std::string tag = "," + std::to_string(settings_.portal_group_tag);
  if (settings_.portals.empty()) return stream_.local_portal() + tag;
  for (const std::string& portal : settings_.portals) {
    if (!text.empty()) text.push_back('\0');
    text += portal + tag;
  }
  return text;
}

// Serves two kinds of request. One with the reserved transfer tag is new: its whole answer is
// built into `text_remainder_`, replacing what an earlier one left. One with the tag of the last
// partial answer only fetches the next part.
bool Connection::HandleText(const Pdu& pdu) {
  const uint8_t* h = pdu.header;
  if (!TakeCommandNumber(pdu, Load32(h + text::kCmdSn))) return SkipData(pdu);
  if (!ReadSegment(pdu)) return false;
  const uint32_t transfer_tag = Load32(h + text::kTargetTransferTag);
  if (transfer_tag == kReservedTag) {
    // The keys of a request have to fit in one PDU; a request continued over several is rejected.
    if (h[bhs::kFlags] & text::kContinueBit) {
      return SendReject(pdu, reject::kCommandNotSupported);
    }
    std::vector<TextKey> keys;
    if (!ParseTextKeys(segment_, &keys)) return SendReject(pdu, reject::kProtocolError);
    TextWriter answer;
    for (const TextKey& key : keys) {
      if (key.name != "SendTargets") {
        answer.Add(key.name, "NotUnderstood");
        continue;
      }
      std::vector<std::string> names;
      // "All" lists the catalogue in a discovery session only. In a normal session it means the
      // same as an empty value, the session's own target.
      if (key.value == "All" && session_type_ == SessionType::kDiscovery) {
        names = catalogue_.TargetNames();
      } else if (!key.value.empty() && key.value != "All") {
        names.push_back(key.value);
      } else if (target_) {
        names.push_back(target_->name);
      }
      for (const std::string& name : names) {
        // Names that do not exist and names this initiator may not use are both passed over
        // silently, so the answer does not tell them apart.
        if (!catalogue_.FindTarget(name) ||
            !catalogue_.MayAccess(name, session_.initiator_name, peer_address_, portal_address_)) {
          continue;
        }
        answer.Add("TargetName", name);
        std::string addresses = TargetAddressText();
        // For "A,1", NUL, "B,1" (7 characters) the first round takes 0 to 3 and the second 4 to 7;
        // `start` is then 8 and the loop ends.
        for (size_t start = 0; start <= addresses.size();) {
          size_t end = addresses.find('\0', start);
          if (end == std::string::npos) end = addresses.size();
          answer.Add("TargetAddress", std::string_view(addresses).substr(start, end - start));
          start = end + 1;
        }
      }
    }
    text_remainder_ = answer.text();
  } else if (transfer_tag != text_transfer_tag_) {
    // Once an answer has gone out whole, `text_transfer_tag_` is the reserved tag, so a late
    // request for more ends up here.
    return SendReject(pdu, reject::kInvalidPduField);
  }
  // Text longer than the initiator takes goes out in parts, each asked for with our TTT.
  const size_t part =
      std::min<size_t>(text_remainder_.size(), parameters_.initiator_max_recv_data_segment_length);
  // With 10000 bytes of text and a limit of 8192, the first answer carries 8192 bytes and the
  // continue bit, the second the other 1808 and the final bit.
  std::string sending = text_remainder_.substr(0, part);
  text_remainder_.erase(0, part);
  OutgoingPdu answer = MakeResponse(Opcode::kTextResponse, h);
  std::memcpy(answer.header + bhs::kLun, h + bhs::kLun, 8);
  if (text_remainder_.empty()) {
    text_transfer_tag_ = kReservedTag;
  } else {
    // Assigned rather than added, because the final bit set by MakeResponse must not stand beside
    // the continue bit.
    answer.header[bhs::kFlags] = text::kContinueBit;
    // Clearing the top bit keeps the tag from ever equalling the reserved one, which is all ones.
    text_transfer_tag_ = Load32(h + bhs::kInitiatorTaskTag) & 0x7fffffff;
  }
  Store32(answer.header + text::kTargetTransferTag, text_transfer_tag_);
  // Only a view of `sending`, which therefore has to live until Send returns.
  answer.data = std::span(reinterpret_cast<const uint8_t*>(sending.data()), sending.size());
  return writer_.Send(answer);
}

// An ordinary logout returns false although it succeeded, because the connection ends with it.
// Only a logout for recovery, which is refused, lets the session go on.
bool Connection::HandleLogout(const Pdu& pdu) {
  const uint8_t* h = pdu.header;
  const uint8_t reason = h[bhs::kFlags] & logout::kReasonMask;
  TakeCommandNumber(pdu, Load32(h + logout::kCmdSn));
  if (!SkipData(pdu)) return false;
  OutgoingPdu answer = MakeResponse(Opcode::kLogoutResponse, h);
  if (reason == logout::kReasonRemoveForRecovery) {
    answer.header[logout::kResponse] = logout::kResponseRecoveryNotSupported;
    return writer_.Send(answer);
  }
  // Waits for the tasks to end before the logout is answered, so that no command's response
  // follows the logout response.
  AbortTasks([](const Task&) { return true; });
  answer.header[logout::kResponse] = logout::kResponseClosed;
  writer_.Send(answer);
  writer_.Flush();
  Log(LogSeverity::kInfo, "iSCSI session " + std::to_string(session_.session_id) + " of '" +
                              session_.initiator_name + "' logged out");
  return false;
}

}  // namespace storage_service::iscsi
