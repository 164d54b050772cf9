// The tracker's life cycle: Initialize with its journals and thread, Deinitialize, Resume and
// Suspend, and the forgetting of its configuration when it stops.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

constexpr uint32_t kInitialChunkSize = 0x40000;
constexpr int32_t kStatusIdle = 4;
constexpr uint32_t kPersistedSuspension = 2;
constexpr uint32_t kPersistedTracking = 3;
// The `replication` element's flag that the replica waits for a whole copy.
constexpr char kFullCopyDue[] = "full_copy_due";
constexpr size_t kThreadStackSize = 0x100000;

bool AllZero(const uint8_t* bytes, size_t length) {
  return std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
}

}  // namespace

CChangedBlockTracker::CChangedBlockTracker()
    : cur_snap_(snapshots_.end()),
      mounted_(snapshots_.end()),
      chunk_size_(kInitialChunkSize),
      status_(kStatusIdle) {}

CChangedBlockTracker::~CChangedBlockTracker() {
  Deinitialize();
  if (thread_) thread_->Join(os::kInfinite);
}

uint64_t CChangedBlockTracker::Now() const {
  return static_cast<uint64_t>(os::ToUnixSeconds(os::UtcNow()));
}

HeaderNodeRef CChangedBlockTracker::Replication() {
  if (header_ == nullptr) return HeaderNodeRef();
  HeaderNodeRef storage = header_->GetStorageByLun(0, false);
  storage.SetDeferred(false);
  HeaderNodeRef replication = storage.GetReplication();
  replication.SetDeferred(false);
  return replication;
}

size_t CChangedBlockTracker::JournalCount() {
  std::lock_guard hold(lock_);
  return snapshots_.size();
}

CChangedBlockTracker::JournalList::iterator CChangedBlockTracker::FirstSnapshotJournal() {
  auto first = snapshots_.begin();
  if (!replicator_ && first != snapshots_.end()) ++first;
  return first;
}

size_t CChangedBlockTracker::SnapshotJournalCount() const {
  if (replicator_) return snapshots_.size();
  return snapshots_.empty() ? 0 : snapshots_.size() - 1;
}

uint32_t CChangedBlockTracker::Initialize(const TrackerSetup& setup) {
  FunctionTracer trace("CChangedBlockTracker::Initialize");
  if (setup.event_callback == nullptr || setup.device_name.empty() ||
      AllZero(setup.tracker_id, sizeof setup.tracker_id) || setup.header == nullptr ||
      setup.storage == nullptr) {
    return tracker_error::kInvalidParameter;
  }
  std::lock_guard hold(lock_);
  const TrackerState current = state();
  if (current == TrackerState::kTracking || current == TrackerState::kSuspended) {
    return tracker_error::kLogStateInvalid;
  }
  if (thread_) {
    // A thread that deinitialized itself may still be ending.
    if (thread_->IsRunning()) return tracker_error::kShutdownInProgress;
    thread_.reset();
  }
  const uint32_t result = InitializeLocked(setup);
  if (result != 0) {
    Deinitialize();
    if (thread_) thread_->Join(os::kInfinite);
    thread_.reset();
    state_ = static_cast<int32_t>(TrackerState::kNone);
  }
  return result;
}

uint32_t CChangedBlockTracker::InitializeLocked(const TrackerSetup& setup) {
  // The stop of an earlier run is over: its thread has ended.
  state_ = static_cast<int32_t>(TrackerState::kNone);
  event_callback_ = setup.event_callback;
  event_context_ = setup.event_context;
  device_name_ = setup.device_name;
  header_ = setup.header;
  std::copy(std::begin(setup.tracker_id), std::end(setup.tracker_id), tracker_id_);
  busy_ = false;
  cur_snap_ = snapshots_.end();
  mounted_ = snapshots_.end();
  difference_block_size_ = 0;
  difference_context_ = 0;
  page_index_ = 0;
  high_snapshot_id_ = 0;

  HeaderNodeRef replication = Replication();
  low_snapshot_id_ = replication.GetChild("replicated").GetNumber();
  replicator_ = setup.replicator;
  frozen_time_ = setup.frozen_time;
  replication_threshold_ = setup.replication_threshold;
  times_ = setup.times;
  storage_ = setup.storage;
  remote_ = setup.remote;
  mapping_ = replication.GetChild("mapping").GetFlag();
  full_copy_needed_ = replicator_ && replication.GetChild(kFullCopyDue).GetFlag();
  status_ = kStatusIdle;
  pending_ = 0;
  last_replicated_time_ = 0;
  next_snapshot_time_ = 0;
  if (replication.empty()) return tracker_error::kFunctionFailed;

  // Running before the tracker thread, which alone hands it calls.
  if (replicator_ && remote_ != nullptr) {
    if (const uint32_t calling = replica_calls_.Start(); calling != 0) {
      LogAlways("%s: no thread for the calls to the asynchronous replica (%u): the tracker "
                "makes them itself",
                device_name_.c_str(), calling);
    }
  }
  thread_ = std::make_unique<os::Thread>();
  if (const os::ErrorCode started =
          thread_->Start([this] { return ThreadMain(); }, {"tracker", kThreadStackSize});
      started != os::kErrorSuccess) {
    thread_.reset();
    replica_calls_.Stop();
    return static_cast<uint32_t>(started);
  }
  thread_id_ = thread_->Id();

  bool suspended = setup.start_suspended;
  if (!suspended) {
    errno = 0;
    HeaderNodeRef persisted = replication.GetStateChild();
    if (persisted.empty()) {
      if (errno != errno_value::kNoEntry) return tracker_error::kFunctionFailed;
    } else {
      suspended = persisted.GetNumber() != kPersistedTracking;
    }
  }
  if (StorageSnapshotMode()) {
    state_ = static_cast<int32_t>(suspended ? TrackerState::kSuspended : TrackerState::kTracking);
    if (!suspended) PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, true);
    return 0;
  }
  if (const uint32_t opened = OpenJournals(); opened != 0) return opened;
  state_ = static_cast<int32_t>(suspended ? TrackerState::kSuspended : TrackerState::kTracking);
  if (const uint32_t started = StartJournals(); started != 0) return started;
  if (!suspended) PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, true);
  if (snapshots_.back()->IsSealed()) return tracker_error::kLogArchiveNotInProgress;
  return 0;
}

uint32_t CChangedBlockTracker::OpenJournals() {
  HeaderNodeRef replication = Replication();
  HeaderNodeList entries;
  if (replication.ListServiceSnapshots(entries) != 0) return tracker_error::kFunctionFailed;
  const uint32_t sector_size = header_->GetStorageByLun(0, true).GetGeometry().sector_size;
  for (HeaderNodeRef& entry : entries) {
    const std::string path = entry.GetText().c_str();
    if (path.empty() || path.size() >= kTrackerPathLimit) return tracker_error::kInvalidData;
    std::unique_ptr<JournalFile> journal;
    if (const uint32_t opened = OpenJournal(path, 0, false, &journal); opened != 0) {
      if (!replicator_) return opened;
      return DropJournals(path, opened);
    }
    if (mapping_ && !replicator_ &&
        journal->region_map().Open(VolumeHostPath(entry.GetChild("mapping").GetValueText()),
                                   sector_size, false, entry.GetChild("entry_point").GetInt64()) !=
            0) {
      return tracker_error::kLogMetadataCorrupt;
    }
    snapshots_.push_back(std::move(journal));
    if (mapping_ && !replicator_ && entry.GetChild("mounted").GetFlag()) {
      mounted_ = std::prev(snapshots_.end());
    }
  }
  return 0;
}

uint32_t CChangedBlockTracker::DropJournals(const std::string& unreadable, uint32_t error) {
  LogAlways("%s: the journal '%s' cannot be opened (%u): the journals start afresh and the "
            "asynchronous replica needs a full synchronisation",
            device_name_.c_str(), unreadable.c_str(), error);
  ReportFailure(error);
  snapshots_.clear();
  HeaderNodeRef replication = Replication();
  replication.SetDeferred(true);
  HeaderNodeList entries;
  if (replication.ListServiceSnapshots(entries) != 0) return tracker_error::kFunctionFailed;
  CountingCriticalSectionGuard hold(&header_->lock());
  for (HeaderNodeRef& entry : entries) {
    const std::string host = VolumeHostPath(entry.GetText().c_str());
    if (!host.empty()) std::remove(host.c_str());
    entry.Remove();
  }
  if (header_->Save() != 0) return tracker_error::kFunctionFailed;
  MarkReplicaFullCopy(true);
  return 0;
}

uint32_t CChangedBlockTracker::StartJournals() {
  if (const uint64_t frozen = frozen_time_; frozen != 0 && mapping_ && !replicator_) {
    if (const uint32_t mounted = Mount(frozen, true); mounted != 0) return mounted;
  }
  if (SnapshotJournalCount() == 0) {
    if (!replicator_ && snapshots_.empty()) {
      if (const uint32_t base = CreateSnapshot(nullptr, 0, 0, nullptr, nullptr); base != 0) {
        return base;
      }
    }
    if (const uint32_t first = CreateSnapshot(nullptr, 0, 0, nullptr, nullptr); first != 0) {
      return first;
    }
    last_write_time_ = snapshots_.back()->header()->creation_time;
    return 0;
  }
  JournalFile& newest = *snapshots_.back();
  if (newest.IsSealed()) {
    last_write_time_ = newest.header()->seal_time;
    return CreateSnapshot(nullptr, 0, 0, nullptr, nullptr);
  }
  if (newest.PageCount() == 0) {
    last_write_time_ = newest.header()->creation_time;
    return 0;
  }
  JournalPage last;
  uint32_t read = newest.ReadPage(newest.PageCount() - 1, last);
  if (read == 0 && !last.VerifyRecords()) read = tracker_error::kLogCorruptionDetected;
  if (read != 0) {
    if (!replicator_) return read;
    if (const uint32_t dropped = DropJournals(newest.path(), read); dropped != 0) return dropped;
    return StartJournals();
  }
  const int64_t records = last.RecordCount();
  last_write_time_ = records > 0 ? last.descriptor(static_cast<uint32_t>(records - 1))->record_time
                                 : last.header()->page_time;
  return 0;
}

uint32_t CChangedBlockTracker::Deinitialize() {
  FunctionTracer trace("CChangedBlockTracker::Deinitialize");
  std::unique_lock hold(lock_);
  {
    std::lock_guard queue(queue_mutex_);
    timer_armed_ = false;
  }
  const uint32_t flushed = FlushCurrentPage(true);
  state_ = static_cast<int32_t>(TrackerState::kStopping);
  uint32_t stopped = 0;
  if (thread_ && thread_->IsRunning()) {
    stopped = PostCommand(TrackerCommand::kStop, Now(), nullptr, true);
    if (!OnTrackerThread()) {
      hold.unlock();
      thread_->Join(os::kInfinite);
      hold.lock();
      thread_.reset();
    }
  } else {
    thread_.reset();
    ReleaseJournals();
  }
  return flushed != 0 ? flushed : stopped;
}

void CChangedBlockTracker::ReleaseJournals() {
  cur_snap_ = snapshots_.end();
  mounted_ = snapshots_.end();
  snapshots_.clear();
  pool_.clear();
  current_.reset();
}

uint32_t CChangedBlockTracker::StopCommand() {
  // No call is in flight: the Stop command never runs while one is.
  replica_calls_.Stop();
  busy_ = false;
  full_copy_needed_ = false;
  mapping_ = false;
  replicator_ = false;
  frozen_time_ = 0;
  remote_ = nullptr;
  cur_snap_ = snapshots_.end();
  mounted_ = snapshots_.end();
  // The open difference query is the storage's: cancelled while the storage is still known.
  DropDifference();
  snapshot_reader_.reset();
  storage_ = nullptr;
  low_snapshot_id_ = 0;
  high_snapshot_id_ = 0;
  status_ = kStatusIdle;
  pending_ = 0;
  last_replicated_time_ = 0;
  next_snapshot_time_ = 0;
  // Every command posted before this one has run: the journals can close.
  ReleaseJournals();
  return 0;
}

uint32_t CChangedBlockTracker::Resume() {
  FunctionTracer trace("CChangedBlockTracker::Resume");
  std::lock_guard hold(lock_);
  if (state() == TrackerState::kTracking) return 0;
  if (state() != TrackerState::kSuspended) return tracker_error::kLogStateInvalid;
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return tracker_error::kFunctionFailed;
  if (!replication.GetStateChild().empty() && replication.RemoveChild("state") != 0) {
    return tracker_error::kFunctionFailed;
  }
  state_ = static_cast<int32_t>(TrackerState::kTracking);
  return 0;
}

uint32_t CChangedBlockTracker::Suspend() {
  FunctionTracer trace("CChangedBlockTracker::Suspend");
  return PostCommand(TrackerCommand::kSuspend, 0, nullptr, false);
}

uint32_t CChangedBlockTracker::SuspendCommand() {
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return tracker_error::kFunctionFailed;
  if (replication.GetOrAddChild("state").SetNumber(kPersistedSuspension) != 0) {
    return tracker_error::kFunctionFailed;
  }
  state_ = static_cast<int32_t>(TrackerState::kSuspended);
  busy_ = false;
  cur_send_ = 0;
  ResetReplication();
  return 0;
}

void CChangedBlockTracker::SuspendForFullCopy(uint32_t error) {
  const bool stopping = state() == TrackerState::kStopping;
  ReportFailure(error);
  SuspendCommand();
  // A failure of the last flush at close is met again at the next start.
  if (stopping || remote_ == nullptr) return;
  LogAlways("%s: the asynchronous replica no longer receives every write (%u): it needs a full "
            "synchronisation",
            device_name_.c_str(), error);
  MarkReplicaFullCopy(true);
  remote_->RequireFullCopy();
}

void CChangedBlockTracker::RequireReplicaFullCopy() {
  if (!replicator_ || remote_ == nullptr) return;
  LogAlways("%s: the journals were emptied: the asynchronous replica needs a full synchronisation",
            device_name_.c_str());
  MarkReplicaFullCopy(true);
}

void CChangedBlockTracker::MarkReplicaFullCopy(bool due) {
  // Without the tracker's lock: the tracker thread marks it in the middle of its commands, which
  // a caller holding the lock may be waiting for. The header document has a lock of its own.
  if (!replicator_) return;
  full_copy_needed_ = due;
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return;
  const bool kept = due ? replication.GetOrAddChild(kFullCopyDue).SetFlag(true) == 0
                        : replication.GetChild(kFullCopyDue).empty() || replication.RemoveChild(kFullCopyDue) == 0;
  if (!kept) {
    LogAlways("%s: the header does not keep whether the asynchronous replica waits for a full "
              "synchronisation (%d)",
              device_name_.c_str(), due ? 1 : 0);
  }
}

void CChangedBlockTracker::ResetReplication() {
  ++replication_resets_;
  frozen_time_ = 0;
  low_snapshot_id_ = 0;
  position_time_ = 0;
  high_snapshot_id_ = 0;
  cur_snap_ = snapshots_.end();
  chunk_size_ = kInitialChunkSize;
  DropDifference();
  snapshot_reader_.reset();
  HeaderNodeRef replication = Replication();
  if (!replication.GetChild("replicated").empty()) replication.RemoveChild("replicated");
  status_ = kStatusIdle;
  pending_ = 0;
  last_replicated_time_ = 0;
  next_snapshot_time_ = 0;
}

}  // namespace duplane
