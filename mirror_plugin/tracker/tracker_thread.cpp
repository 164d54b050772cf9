// The tracker thread: its queue of posted commands, carried out one after the other, and its
// timer (every 20 s unless its times say otherwise), on the process's current clock so that tests
// move time by hand.
#include <mutex>

#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace duplane {

struct CChangedBlockTracker::Command {
  TrackerCommand type;
  bool asynchronous;
  uint64_t time;
  void* argument;
  std::atomic<uint32_t> result{0};
  std::unique_ptr<os::Event> done;  // synchronous commands only
};

bool CChangedBlockTracker::OnTrackerThread() const {
  return thread_id_ != 0 && thread_id_ == os::CurrentThreadId();
}

uint32_t CChangedBlockTracker::ThreadMain() {
  if (state() == TrackerState::kStopping) return tracker_error::kCancelled;
  {
    std::lock_guard queue(queue_mutex_);
    timer_armed_ = true;
    next_expiry_ms_ = os::MonotonicMilliseconds() + times_.timer_period_ms;
  }
  for (;;) {
    uint32_t wait = os::kInfinite;
    {
      std::lock_guard queue(queue_mutex_);
      if (timer_armed_) {
        const uint64_t now = os::MonotonicMilliseconds();
        wait = next_expiry_ms_ > now ? static_cast<uint32_t>(next_expiry_ms_ - now) : 0;
      }
    }
    os::WaitForOne(queued_, wait);
    // The thread ends with its Stop command, which every command posted before it precedes.
    if (RunQueued()) break;
    bool expired = false;
    {
      std::lock_guard queue(queue_mutex_);
      if (timer_armed_ && os::MonotonicMilliseconds() >= next_expiry_ms_) {
        next_expiry_ms_ += times_.timer_period_ms;
        expired = true;
      }
    }
    if (expired) OnTimer(Now());
  }
  // Commands that came after the last one: their posters learn that the tracker stopped.
  std::deque<Command*> left;
  {
    std::lock_guard queue(queue_mutex_);
    left.swap(queue_);
  }
  for (Command* command : left) {
    if (command->asynchronous) {
      if (command->type == TrackerCommand::kFlushPage ||
          command->type == TrackerCommand::kTransferStep) {
        delete static_cast<JournalPage*>(command->argument);
      }
      if (command->type == TrackerCommand::kFlushPage) ReturnFlushSlot();
      delete command;
    } else {
      command->result = tracker_error::kCancelled;
      command->done->Set();
    }
  }
  return tracker_error::kCancelled;
}

// Carries out every command queued so far; true when one of them was the Stop command.
bool CChangedBlockTracker::RunQueued() {
  for (;;) {
    Command* command = nullptr;
    {
      std::lock_guard queue(queue_mutex_);
      if (queue_.empty()) return false;
      command = queue_.front();
      queue_.pop_front();
    }
    const bool stop = command->type == TrackerCommand::kStop;
    ExecuteCommand(command);
    if (stop) return true;
  }
}

namespace {

// Whether a command is the replicator's own journal work, which a call to the replica must not
// hold: a page's write, a snapshot's seal (the device waits for it with its snapshot sections
// held and client writes stopped on every synchronous node) and the queries of the device's
// lists. The queries of a replica's own state (its pages, its frozen point) never meet a call.
bool ServedDuringReplicaCall(TrackerCommand type) {
  switch (type) {
    case TrackerCommand::kFlushPage:
    case TrackerCommand::kAddJournal:
    case TrackerCommand::kListJournals:
    case TrackerCommand::kGetJournalName:
    case TrackerCommand::kListSnapshots:
    case TrackerCommand::kGetProgress:
    case TrackerCommand::kGetLastSnapshot:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t CChangedBlockTracker::CallReplica(const std::function<uint32_t()>& call) {
  if (!OnTrackerThread()) return call();
  const uint64_t resets = replication_resets_;
  const uint32_t result =
      replica_calls_.Run(call, queued_, [this] { ServeDuringReplicaCall(); });
  {
    // The wake-ups the call consumed: what is left waits for the thread's next turn.
    std::lock_guard queue(queue_mutex_);
    if (!queue_.empty()) queued_.Set();
  }
  if (replication_resets_ != resets) return tracker_error::kCancelled;
  return result;
}

void CChangedBlockTracker::ServeDuringReplicaCall() {
  for (;;) {
    Command* command = nullptr;
    {
      std::lock_guard queue(queue_mutex_);
      // In their order: a command that waits for the call holds those behind it too.
      if (queue_.empty() || !ServedDuringReplicaCall(queue_.front()->type)) return;
      command = queue_.front();
      queue_.pop_front();
    }
    ExecuteCommand(command);
  }
}

uint32_t CChangedBlockTracker::PostCommand(TrackerCommand type, uint64_t time, void* argument,
                                           bool asynchronous) {
  std::unique_lock hold(lock_, std::defer_lock);
  const bool on_thread = OnTrackerThread();
  if (!on_thread) hold.lock();
  if (!thread_ || !thread_->IsRunning()) return tracker_error::kLogStateInvalid;
  const TrackerState current = state();
  if (type != TrackerCommand::kStop && current != TrackerState::kTracking &&
      current != TrackerState::kSuspended) {
    return tracker_error::kLogStateInvalid;
  }
  if (type == TrackerCommand::kAddJournal) {
    // The closing journal receives every write made before it.
    if (const uint32_t flushed = FlushCurrentPage(true); flushed != 0) return flushed;
  }
  auto command = std::make_unique<Command>();
  command->type = type;
  command->asynchronous = asynchronous;
  command->time = time != 0 ? time : Now();
  command->argument = argument;
  if (on_thread && !asynchronous && type != TrackerCommand::kStop) {
    // Queued, it would run only after this caller has returned: its result would be lost and
    // an argument on the caller's stack would be gone by then.
    return RunCommand(*command);
  }
  if (on_thread) command->asynchronous = asynchronous = true;
  if (!asynchronous) command->done = std::make_unique<os::Event>(os::EventReset::kManual, false);
  Command* queued = command.release();
  {
    std::lock_guard queue(queue_mutex_);
    queue_.push_back(queued);
  }
  queued_.Set();
  if (hold.owns_lock()) hold.unlock();
  if (asynchronous) return 0;
  os::WaitForOne(*queued->done, os::kInfinite);
  const uint32_t result = queued->result;
  delete queued;
  return result;
}

void CChangedBlockTracker::ExecuteCommand(Command* command) {
  command->result = RunCommand(*command);
  if (command->asynchronous) {
    delete command;
  } else {
    command->done->Set();
  }
}

uint32_t CChangedBlockTracker::RunCommand(Command& command) {
  switch (command.type) {
    case TrackerCommand::kFlushPage:
      return FlushPageCommand(static_cast<JournalPage*>(command.argument));
    case TrackerCommand::kAddJournal:
      return AddJournalCommand(*static_cast<JournalAddition*>(command.argument), command.time);
    case TrackerCommand::kDeleteSnapshots:
      return DeleteSnapshotsCommand(*static_cast<Deletion*>(command.argument));
    case TrackerCommand::kIsFrozen:
      *static_cast<uint8_t*>(command.argument) = IsFrozenCommand() ? 1 : 0;
      return 0;
    case TrackerCommand::kTrimLogEnd:
      return TrimLogEndCommand();
    case TrackerCommand::kReadRegion:
      return ReadRegionCommand(*static_cast<const RegionRead*>(command.argument));
    case TrackerCommand::kListJournals:
      return ListJournalsCommand(
          static_cast<std::vector<journal::JournalHeader>*>(command.argument));
    case TrackerCommand::kGetJournalName:
      return GetJournalNameCommand(static_cast<JournalLocationQuery*>(command.argument));
    case TrackerCommand::kGetPagesCount:
      return GetPagesCountCommand(static_cast<JournalPagesQuery*>(command.argument));
    case TrackerCommand::kListSnapshots:
      return ListSnapshotsCommand(
          static_cast<std::vector<journal::JournalHeader>*>(command.argument));
    case TrackerCommand::kGetLastSnapshot:
      return GetLastSnapshotCommand(static_cast<journal::JournalHeader*>(command.argument));
    case TrackerCommand::kUpdateStep:
      if (state() == TrackerState::kSuspended) return tracker_error::kLogStateInvalid;
      return replicator_ ? ReplicatorUpdateStep() : ReplicaUpdateStep();
    case TrackerCommand::kTransferStep:
      return replicator_ ? ReplicatorTransferStep(static_cast<JournalPage*>(command.argument))
                         : ReplicaTransferStep(static_cast<JournalPage*>(command.argument));
    case TrackerCommand::kSuspend:
      return SuspendCommand();
    case TrackerCommand::kStop:
      return StopCommand();
    case TrackerCommand::kGetProgress:
      return GetProgressCommand(static_cast<ReplicationProgress*>(command.argument));
    case TrackerCommand::kCreateStorageSnapshot:
      return CreateStorageSnapshotCommand(
          *static_cast<const StorageSnapshotRequest*>(command.argument));
    case TrackerCommand::kDeleteStorageSnapshotsExcept:
      return DeleteStorageSnapshotsExceptCommand(
          *static_cast<StorageSnapshotExceptions*>(command.argument));
    default:
      return tracker_error::kNotSupported;
  }
}

void CChangedBlockTracker::OnTimer(uint64_t expiry) {
  if (storage_ == nullptr || (!StorageSnapshotMode() && SnapshotJournalCount() == 0)) {
    return;
  }
  if (replicator_ && state() == TrackerState::kTracking && !StorageSnapshotMode()) {
    CheckFreeSpace();
  }
  AgeCurrentPage(expiry);
  if (!busy_ && state() != TrackerState::kSuspended) {
    if (replicator_) {
      ReplicatorUpdateStep();
    } else {
      ReplicaUpdateStep();
    }
  }
  if (replicator_) CheckPendingThreshold(expiry);
  if (full_copy_needed_ && state() == TrackerState::kSuspended && remote_ != nullptr) {
    remote_->RequireFullCopy();
  }
}

}  // namespace duplane
