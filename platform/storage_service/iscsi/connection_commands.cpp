// SCSI commands of a connection: admission by CmdSN, immediate, unsolicited and solicited
// data, dispatch to the LUN's backend or the target's own answers, and the response.
#include <algorithm>
#include <cstring>

#include "platform/storage_service/iscsi/connection.h"
#include "platform/storage_service/iscsi/task.h"
#include "platform/storage_service/iscsi/target_commands.h"

namespace storage_service::iscsi {
namespace {

// The most tasks (in flight, waiting for data or held) one connection may have.
constexpr size_t kTaskLimit = 4096;
// The iSCSI condition of data lost on the way (ABORTED COMMAND, PROTOCOL SERVICE CRC ERROR).
constexpr ssc::SenseCode kSenseProtocolServiceCrcError{ssc::kSenseAbortedCommand, 0x47, 0x05};

// The task attribute of a command's ATTR field; untagged and unknown values are simple.
TaskAttribute AttributeOf(uint8_t flags) {
  switch (flags & scsi_command::kAttributeMask) {
    case 2: return TaskAttribute::kOrdered;
    case 3: return TaskAttribute::kHeadOfQueue;
    case 4: return TaskAttribute::kAca;
    default: return TaskAttribute::kSimple;
  }
}

// The CDB length its operation code's group gives.
size_t CdbLength(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0: return 6;
    case 1:
    case 2: return 10;
    case 5: return 12;
    default: return 16;
  }
}

}  // namespace

Task* Connection::AllocateTask() {
  std::lock_guard lock(tasks_mutex_);
  Task* task;
  if (free_tasks_.empty()) {
    if (task_storage_.size() >= kTaskLimit) return nullptr;
    // The free list has room for every task made: a release, which runs on the thread of the
    // device that completed the command, never allocates, so memory that runs out there cannot
    // end that thread, and with it the service.
    free_tasks_.reserve(task_storage_.size() + 1);
    task_storage_.push_back(std::make_unique<Task>(*this, uint32_t(task_storage_.size())));
    task = task_storage_.back().get();
  } else {
    task = free_tasks_.back();
    free_tasks_.pop_back();
  }
  task->Reset();
  if (++next_transfer_generation_ >= 0xffff) next_transfer_generation_ = 1;
  task->transfer_tag_ = next_transfer_generation_ << 16 | task->slot_;
  task->live_ = true;
  return task;
}

void Connection::ReleaseTask(Task& task) {
  std::lock_guard lock(tasks_mutex_);
  if (task.counted_) window_.Release();
  task.counted_ = false;
  task.live_ = false;
  task.buffer_.Trim();
  task.TrimResponse();
  if (task.awaited_) {
    task.awaited_ = false;
    --awaited_;
    tasks_released_.notify_all();
  }
  if (task.holds_ > 0) {
    task.parked_ = true;  // the abort that holds it frees it
    return;
  }
  free_tasks_.push_back(&task);
}

bool Connection::HandleCommand(const Pdu& pdu) {
  const size_t limit = settings_.waiting_response_limit;
  if (const size_t waiting = writer_.WaitingBytes(); waiting > limit) {
    if (!told_of_waiting_responses_) {
      told_of_waiting_responses_ = true;
      Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ + ": " +
                                     std::to_string(waiting) +
                                     " bytes of responses wait for the initiator to read them; "
                                     "its next commands are read once they have gone");
    }
    writer_.AwaitRoom(limit);
  }
  const uint8_t* h = pdu.header;
  const uint8_t flags = h[bhs::kFlags];
  const bool reads = flags & scsi_command::kReadBit;
  const bool writes = flags & scsi_command::kWriteBit;
  const bool final = flags & bhs::kFinalBit;
  const bool immediate = h[bhs::kOpcode] & bhs::kImmediateBit;
  const uint32_t cmd_sn = Load32(h + scsi_command::kCmdSn);
  const uint32_t expected_length = Load32(h + scsi_command::kExpectedDataTransferLength);

  auto position = CommandWindow::Position::kExpected;
  if (!immediate) {
    position = window_.Classify(cmd_sn);
    // Outside the window: a duplicate or a command the initiator had no right to send yet.
    if (position == CommandWindow::Position::kOutside) return SkipData(pdu);
    // A second command with the number of one that waits for its turn: the waiting one runs
    // when the gap closes, and a second waiting task would never run.
    if (position == CommandWindow::Position::kAhead && NumberHeldAhead(cmd_sn)) {
      return SkipData(pdu);
    }
  }
  if ((reads && writes) || pdu.ahs_length != 0) {
    // Bidirectional commands and extended CDBs: none of the target's LUNs has them. The
    // number is taken, ahead of a gap as well as at it, or the window would wait for it.
    if (!immediate) CountReceived(cmd_sn);
    return Reject(pdu, reject::kCommandNotSupported);
  }
  if (pdu.data_length > 0 &&
      (!writes || !parameters_.immediate_data || pdu.data_length > expected_length ||
       pdu.data_length > parameters_.first_burst_length)) {
    Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ +
                                   " closed: immediate data of " +
                                   std::to_string(pdu.data_length) +
                                   " bytes is not allowed for this command");
    return false;
  }
  Task* task = AllocateTask();
  if (!task) {
    Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ +
                                   " closed: more than 4096 tasks at once");
    return false;
  }
  std::memcpy(task->cdb_.data(), h + scsi_command::kCdb, scsi_command::kCdbLength);
  std::memcpy(task->lun_field_, h + bhs::kLun, sizeof task->lun_field_);
  ScsiCommand& command = task->command_;
  command.lun = DecodeLun(task->lun_field_).value_or(~uint64_t(0));
  command.cdb = std::span<const uint8_t>(task->cdb_.data(), CdbLength(task->cdb_[0]));
  command.direction = writes ? DataDirection::kWrite : reads ? DataDirection::kRead
                                                             : DataDirection::kNone;
  command.expected_length = expected_length;
  command.session = &session_;
  command.task_tag = Load32(h + bhs::kInitiatorTaskTag);
  command.attribute = AttributeOf(flags);
  task->cmd_sn_ = cmd_sn;
  task->immediate_ = immediate;

  if (expected_length > kMaxTaskTransferLength) {
    task->refusal_ = ssc::kSenseInvalidFieldInCdb;
  } else if (command.direction != DataDirection::kNone &&
             (!task->buffer_.Reserve(expected_length) ||
              (command.direction == DataDirection::kRead &&
               !task->ReserveResponse(expected_length,
                                      parameters_.initiator_max_recv_data_segment_length,
                                      parameters_.max_burst_length)))) {
    task->refusal_ = ssc::kSenseInternalTargetFailure;
  }
  if (pdu.data_length > 0) {
    const bool ok = task->refusal_ ? SkipData(pdu) : ReadData(pdu, task->buffer_.data());
    if (!ok) {
      ReleaseTask(*task);
      return false;
    }
  }
  task->received_ = pdu.data_length;
  const uint32_t unsolicited_end = std::min(parameters_.first_burst_length, expected_length);
  if (writes && !final && !parameters_.initial_r2t && task->received_ < unsolicited_end) {
    task->awaiting_unsolicited_ = true;
    task->unsolicited_end_ = unsolicited_end;
    unsolicited_.push_back(task);
  }
  if (!immediate) {
    if (position == CommandWindow::Position::kExpected) {
      window_.Advance(true);
      task->counted_ = true;
    } else {
      task->held_ = true;
      held_.push_back(task);
    }
  }
  if (!task->awaiting_unsolicited_ && !task->held_) StartDataPhase(*task);  // may end the task
  if (!immediate && position == CommandWindow::Position::kExpected) AdmitHeldTasks();
  return true;
}

void Connection::AdmitHeldTasks() {
  while (!held_.empty() || !numbers_ahead_.empty()) {
    const uint32_t expected = window_.expected();
    const auto number = std::find(numbers_ahead_.begin(), numbers_ahead_.end(), expected);
    if (number != numbers_ahead_.end()) {
      numbers_ahead_.erase(number);
      window_.Advance(false);
      continue;
    }
    const auto held = std::find_if(held_.begin(), held_.end(),
                                   [&](const Task* task) { return task->cmd_sn_ == expected; });
    if (held == held_.end()) return;
    Task* task = *held;
    held_.erase(held);
    window_.Advance(true);
    task->counted_ = true;
    task->held_ = false;
    if (!task->awaiting_unsolicited_) StartDataPhase(*task);
  }
}

void Connection::StartDataPhase(Task& task) {
  if (task.refusal_) {
    uint8_t sense[ssc::kFixedSenseLength];
    ssc::WriteFixedSense(sense, *task.refusal_);
    CompleteTask(task, ScsiResult{kScsiStatusCheckCondition, sense, 0});
  } else if (task.command_.direction == DataDirection::kWrite &&
             task.received_ < task.command_.expected_length) {
    task.next_r2t_offset_ = task.received_;
    SendReadyToTransfer(task);
  } else {
    Dispatch(task);
  }
}

void Connection::SendReadyToTransfer(Task& task) {
  const uint32_t total = task.command_.expected_length;
  while (task.burst_count_ < parameters_.max_outstanding_r2t && task.next_r2t_offset_ < total) {
    const uint32_t offset = task.next_r2t_offset_;
    const uint32_t length = std::min(parameters_.max_burst_length, total - offset);
    task.bursts_[task.burst_count_++] = Burst{offset, offset + length, 0};
    task.next_r2t_offset_ += length;
    OutgoingPdu r2t;
    uint8_t* h = r2t.header;
    h[bhs::kOpcode] = uint8_t(Opcode::kReadyToTransfer);
    h[bhs::kFlags] = bhs::kFinalBit;
    std::memcpy(h + bhs::kLun, task.lun_field_, sizeof task.lun_field_);
    Store32(h + bhs::kInitiatorTaskTag, task.command_.task_tag);
    Store32(h + ready_to_transfer::kTargetTransferTag, task.transfer_tag_);
    Store32(h + ready_to_transfer::kR2tSn, task.next_r2t_sn_++);
    Store32(h + ready_to_transfer::kBufferOffset, offset);
    Store32(h + ready_to_transfer::kDesiredDataTransferLength, length);
    r2t.status = OutgoingPdu::Status::kCurrent;
    writer_.Send(r2t);
  }
}

Task* Connection::FindTaskForData(uint32_t task_tag, uint32_t transfer_tag) {
  if (transfer_tag == kReservedTag) {
    for (Task* task : unsolicited_) {
      if (task->command_.task_tag == task_tag) return task;
    }
    return nullptr;
  }
  std::lock_guard lock(tasks_mutex_);
  const uint32_t slot = transfer_tag & 0xffff;
  if (slot >= task_storage_.size()) return nullptr;
  Task* task = task_storage_[slot].get();
  const bool current = task->live_ && task->transfer_tag_ == transfer_tag &&
                       task->command_.task_tag == task_tag &&
                       task->state_ == Task::State::kReceiving && task->burst_count_ > 0;
  return current ? task : nullptr;
}

bool Connection::HandleDataOut(const Pdu& pdu) {
  const uint8_t* h = pdu.header;
  const uint32_t task_tag = Load32(h + bhs::kInitiatorTaskTag);
  const uint32_t transfer_tag = Load32(h + data_out::kTargetTransferTag);
  const uint32_t offset = Load32(h + data_out::kBufferOffset);
  const uint32_t data_sn = Load32(h + data_out::kDataSn);
  const bool final = h[bhs::kFlags] & bhs::kFinalBit;
  const uint32_t length = pdu.data_length;

  Task* task = FindTaskForData(task_tag, transfer_tag);
  if (!task) return SkipData(pdu);  // data of a task that was aborted meanwhile
  auto protocol_error = [&](const char* what) {
    Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ + " closed: Data-Out " +
                                   what + " (task tag " + std::to_string(task_tag) +
                                   ", offset " + std::to_string(offset) + ", DataSN " +
                                   std::to_string(data_sn) + ")");
    return false;
  };
  // Data lost on the way: a Data-Out with a data digest error, or an out-of-order DataSN
  // (an earlier Data-Out of the sequence went missing). Without recovery R2Ts (error
  // recovery level 0) the task ends with a CRC error once the data in flight for it has
  // arrived; the session goes on.
  auto fail_with_crc_error = [&](const std::string& what) {
    if (task->refusal_) return;
    Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ + ": Data-Out " + what +
                                   " (task tag " + std::to_string(task_tag) + ", offset " +
                                   std::to_string(offset) +
                                   "); the command fails with a CRC error");
    task->refusal_ = kSenseProtocolServiceCrcError;
  };
  auto check_sequence = [&](uint32_t expected_data_sn) {
    if (data_sn == expected_data_sn) return;
    fail_with_crc_error("out of sequence, DataSN " + std::to_string(data_sn) + " where " +
                        std::to_string(expected_data_sn) + " was due");
  };
  auto read = [&] {
    if (task->refusal_) return SkipData(pdu);
    switch (ReadDataChecked(pdu, task->buffer_.data() + offset)) {
      case DataRead::kRead:
        return true;
      case DataRead::kDigestError:  // the PDU is rejected and its data dropped
        fail_with_crc_error("with a data digest error");
        return SendReject(pdu, reject::kDataDigestError);
      case DataRead::kLost:
        return false;
    }
    return false;
  };

  if (transfer_tag == kReservedTag) {
    if (offset != task->received_ || uint64_t(offset) + length > task->unsolicited_end_)
      return protocol_error("outside the unsolicited burst");
    check_sequence(task->next_unsolicited_data_sn_);
    if (!read()) return false;
    task->received_ += length;
    ++task->next_unsolicited_data_sn_;
    if (final) {
      std::erase(unsolicited_, task);
      task->awaiting_unsolicited_ = false;
      if (!task->held_) StartDataPhase(*task);
    }
    return true;
  }

  Burst* burst = nullptr;
  for (uint32_t i = 0; i < task->burst_count_; ++i) {
    if (task->bursts_[i].next_offset == offset) burst = &task->bursts_[i];
  }
  if (!burst || uint64_t(offset) + length > burst->end)
    return protocol_error("outside the requested burst");
  check_sequence(burst->next_data_sn);
  if (!read()) return false;
  burst->next_offset += length;
  ++burst->next_data_sn;
  task->received_ += length;
  if (final) {
    if (burst->next_offset != burst->end) return protocol_error("ends its burst early");
    *burst = task->bursts_[--task->burst_count_];
    if (task->refusal_) {
      if (task->burst_count_ == 0) StartDataPhase(*task);  // answers with the refusal
    } else if (task->received_ == task->command_.expected_length) {
      Dispatch(*task);
    } else {
      SendReadyToTransfer(*task);
    }
  }
  return true;
}

LunBackend* Connection::FindBackend(uint64_t lun) const {
  if (!target_) return nullptr;
  for (const LunEntry& entry : target_->luns) {
    if (entry.lun == lun) return entry.backend.get();
  }
  return nullptr;
}

void Connection::Dispatch(Task& task) {
  ScsiCommand& command = task.command_;
  if (command.direction != DataDirection::kNone) {
    command.buffer = std::span<uint8_t>(task.buffer_.data(), command.expected_length);
  }
  if (command.cdb[0] == kOpReportLuns) {
    std::vector<uint64_t> luns;
    for (const LunEntry& entry : target_->luns) luns.push_back(entry.lun);
    CompleteWithAnswer(task, ReportLuns(command.cdb, std::move(luns)));
    return;
  }
  LunBackend* backend = FindBackend(command.lun);
  if (!backend) {
    CompleteWithAnswer(task, AnswerUnmappedLun(command.cdb));
    return;
  }
  task.backend_ = backend;
  {
    std::lock_guard lock(tasks_mutex_);
    task.state_ = Task::State::kSubmitted;
  }
  backend->Submit(task);  // may complete, and release the task, before it returns
}

void Connection::CompleteWithAnswer(Task& task, const TargetAnswer& answer) {
  const ScsiCommand& command = task.command_;
  if (command.direction == DataDirection::kRead) {
    const size_t length = std::min<size_t>(answer.data.size(), command.expected_length);
    std::memcpy(task.buffer_.data(), answer.data.data(), length);
  }
  const bool failed = answer.status == kScsiStatusCheckCondition;
  CompleteTask(task, ScsiResult{answer.status, failed ? std::span<const uint8_t>(answer.sense)
                                                      : std::span<const uint8_t>(),
                                answer.transfer_length});
}

void Connection::CompleteTask(Task& task, const ScsiResult& result) {
  bool aborted;
  {
    std::lock_guard lock(tasks_mutex_);
    aborted = task.aborted_;
    if (!aborted) task.state_ = Task::State::kResponding;
  }
  if (aborted || task.command_.function != TaskFunction::kExecute) {
    ReleaseTask(task);  // an aborted task ends without a response
    return;
  }
  const ScsiCommand& command = task.command_;
  const uint32_t expected = command.expected_length;
  const uint32_t data_in = command.direction == DataDirection::kRead
                               ? std::min(result.transfer_length, expected)
                               : 0;
  uint8_t residual_flags = 0;
  uint32_t residual = 0;
  if (result.transfer_length > expected) {
    residual_flags = scsi_response::kOverflowBit;
    residual = result.transfer_length - expected;
  } else if (result.transfer_length < expected) {
    residual_flags = scsi_response::kUnderflowBit;
    residual = expected - result.transfer_length;
  }
  const std::span<const uint8_t> sense =
      result.sense.first(std::min<size_t>(result.sense.size(), kMaxSenseLength));
  // Phase collapse: the status rides on the last Data-In unless sense data must be sent.
  const bool collapse = data_in > 0 && sense.empty();
  {
    std::lock_guard lock(tasks_mutex_);
    if (task.counted_) window_.Release();  // the response already shows the freed place
    task.counted_ = false;
  }

  // A response with data goes out of the task's buffer without a copy: the task is released
  // once the writer is done with it (ResponseSent). Its PDUs fit the room reserved when the
  // command came.
  std::vector<OutgoingPdu>& pdus = task.response_pdus_;
  OutgoingPdu status_only;
  uint32_t data_sn = 0;
  const uint32_t segment = parameters_.initiator_max_recv_data_segment_length;
  const uint32_t burst = parameters_.max_burst_length;
  for (uint32_t offset = 0; offset < data_in;) {
    const uint32_t burst_end = std::min(data_in, (offset / burst + 1) * burst);
    const uint32_t length = std::min(segment, burst_end - offset);
    const bool last = offset + length == data_in;
    OutgoingPdu& pdu = pdus.emplace_back();
    uint8_t* h = pdu.header;
    h[bhs::kOpcode] = uint8_t(Opcode::kDataIn);
    h[bhs::kFlags] = offset + length == burst_end ? bhs::kFinalBit : 0;
    std::memcpy(h + bhs::kLun, task.lun_field_, sizeof task.lun_field_);
    Store32(h + bhs::kInitiatorTaskTag, command.task_tag);
    Store32(h + data_in::kTargetTransferTag, kReservedTag);
    Store32(h + data_in::kDataSn, data_sn++);
    Store32(h + data_in::kBufferOffset, offset);
    pdu.data = std::span<const uint8_t>(task.buffer_.data() + offset, length);
    if (last && collapse) {
      h[bhs::kFlags] |= data_in::kStatusBit | residual_flags;
      h[data_in::kStatus] = result.status;
      Store32(h + data_in::kResidualCount, residual);
      pdu.status = OutgoingPdu::Status::kAssign;
    }
    offset += length;
  }
  if (!collapse) {
    OutgoingPdu& pdu = data_in > 0 ? pdus.emplace_back() : status_only;
    uint8_t* h = pdu.header;
    h[bhs::kOpcode] = uint8_t(Opcode::kScsiResponse);
    h[bhs::kFlags] = bhs::kFinalBit | residual_flags;
    h[scsi_response::kResponse] = scsi_response::kCompletedAtTarget;
    h[scsi_response::kStatus] = result.status;
    Store32(h + bhs::kInitiatorTaskTag, command.task_tag);
    Store32(h + scsi_response::kExpDataSn,
            command.direction == DataDirection::kRead ? data_sn : task.next_r2t_sn_);
    Store32(h + scsi_response::kResidualCount, residual);
    if (!sense.empty()) {
      Store16(task.response_data_.data(), uint16_t(sense.size()));
      std::memcpy(task.response_data_.data() + scsi_response::kSenseLengthField, sense.data(),
                  sense.size());
      pdu.data = std::span<const uint8_t>(task.response_data_.data(),
                                          scsi_response::kSenseLengthField + sense.size());
    }
    pdu.status = OutgoingPdu::Status::kAssign;
  }
  if (data_in > 0) {
    writer_.Send(pdus, &task);  // releases the task, at once or once written
    return;
  }
  writer_.Send(status_only);
  ReleaseTask(task);
}

void Connection::ResponseSent(Task& task) { ReleaseTask(task); }

}  // namespace storage_service::iscsi
