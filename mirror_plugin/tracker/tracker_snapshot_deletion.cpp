// The deletion of tracker snapshots: journals up to a snapshot, a purge of every snapshot, and
// the trimming of the journals newer than the point a replica presents. Journals at or behind
// the replication's position and the replica's base journal are never deleted.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {
namespace {

constexpr size_t kSyncIdSize = 4;  // the first word of a device's id; its type follows

// An all-zero id names no snapshot. Together with up_to it asks for a purge, and in a journal's
// header it marks the journal as open.
bool NoId(const uint8_t* id) {
  return std::all_of(id, id + journal::kIdSize, [](uint8_t b) { return b == 0; });
}

// Whether `seal_id` is the snapshot the deletion names: the whole id, or with a synchronisation
// id alone, that id and any type after it.
bool NamesTheSnapshot(const uint8_t* seal_id, const uint8_t* id, bool any_type) {
  if (!any_type) return std::memcmp(seal_id, id, journal::kIdSize) == 0;
  constexpr size_t kTypeEnd = 2 * kSyncIdSize;
  return std::memcmp(seal_id, id, kSyncIdSize) == 0 &&
         std::memcmp(seal_id + kTypeEnd, id + kTypeEnd, journal::kIdSize - kTypeEnd) == 0;
}

}  // namespace

// Turns a place in the list into a number, so that two places can be compared by order. It walks
// the list from its start.
size_t CChangedBlockTracker::PositionOf(JournalList::iterator journal) {
  return static_cast<size_t>(std::distance(snapshots_.begin(), journal));
}

// Deletes up to and including the named snapshot. A null id leaves the deletion's id all zero,
// which turns the call into a purge.
uint32_t CChangedBlockTracker::DeleteSnapshots(const uint8_t* id, size_t id_length) {
  FunctionTracer trace("CChangedBlockTracker::DeleteSnapshots");
  Deletion deletion;
  if (id != nullptr) std::memcpy(deletion.id, id, std::min(id_length, sizeof deletion.id));
  deletion.up_to = true;
  // The device names its synchronous snapshots by their sync id; their journals are sealed
  // with the sync id and the snapshot's type.
  deletion.any_type = id != nullptr && id_length <= kSyncIdSize;
  return PostCommand(TrackerCommand::kDeleteSnapshots, 0, &deletion, false);
}

uint32_t CChangedBlockTracker::DeleteStorageSnapshotsExcept(uint32_t type,
                                                           const std::vector<uint32_t>& keep) {
  FunctionTracer trace("CChangedBlockTracker::DeleteStorageSnapshotsExcept");
  if (!StorageSnapshotMode()) return tracker_error::kLogStateInvalid;
  StorageSnapshotExceptions kept{type, keep};
  return PostCommand(TrackerCommand::kDeleteStorageSnapshotsExcept, 0, &kept, false);
}

// Works in two directions: with up_to from the oldest snapshot journal towards the named one,
// without it from the named one to the end of the list. In both, the range is cut so that it
// spares the journal at the replication's position or the mounted one.
uint32_t CChangedBlockTracker::DeleteSnapshotsCommand(const Deletion& deletion) {
  if (StorageSnapshotMode()) return DeleteStorageSnapshotsCommand(deletion);
  if (SnapshotJournalCount() == 0) return tracker_error::kLogNotEnoughContainers;
  const bool purge = deletion.up_to && NoId(deletion.id);
  const bool mapped_replica = mapping_ && !replicator_;
  // Without a position it is unknown what the replica still needs, so nothing but a purge may go
  // on. A replica with mapping is bounded by its mounted journal instead.
  if (!purge && cur_snap_ == snapshots_.end() && !mapped_replica) {
    return tracker_error::kLogStateInvalid;
  }
  const auto first = FirstSnapshotJournal();
  // In a purge the all-zero id finds the open journal, so x is the end of what is removed. The
  // type is compared there too; otherwise a seal id with just a type could pass for an open one.
  auto x = std::find_if(first, snapshots_.end(), [&](const auto& j) {
    return NamesTheSnapshot(j->header()->seal_id, deletion.id, deletion.any_type && !purge);
  });
  if (x == snapshots_.end()) return tracker_error::kNotFound;
  if (purge) {
    if (!replicator_ && !mapping_) {
      JournalFile& base = *snapshots_.front();
      // The base takes over the open journal's all-zero id, so it names no snapshot any more and
      // AddJournalCommand can name the next first one.
      if (const uint32_t reopened =
              base.ReopenForWriting(base.header()->flags, (*x)->header()->seal_id, false);
          reopened != 0) {
        return reopened;
      }
    }
    HeaderNodeRef replication = Replication();
    if (!replication.GetChild("freezed").empty()) replication.RemoveChild("freezed");
    // Ends a running round: a transfer step still in the queue sees busy_ cleared and just returns
    // its page.
    busy_ = false;
    cur_send_ = 0;
    // A whole copy of the replica that is due stays due: it ends only with the copy's end.
    ResetReplication();
    mounted_ = snapshots_.end();
    return RemoveJournals(first, x, true);
  }
  const auto p = mapped_replica ? mounted_ : cur_snap_;
  if (deletion.up_to) {
    if (mapped_replica) {
      x = std::next(x);
      LV_ASSERT(x != snapshots_.end());
      if (x == snapshots_.end()) return tracker_error::kNotFound;
      // A request for a point older than the frozen one changes nothing and counts as done; the
      // presented point does not move back.
      if (frozen_time_ != 0 && (*x)->header()->creation_time < frozen_time_) return 0;
    }
    auto end = x;
    if (p != snapshots_.end() && PositionOf(x) >= PositionOf(p)) {
      if (p == first) return tracker_error::kLogCantDelete;
      end = mapped_replica ? p : std::prev(p);
    }
    if (mapped_replica) return Mount((*x)->header()->creation_time, true);
    return RemoveJournals(first, end, true);
  }
  auto start = x;
  // With A, B, C and D, the position at C and B named, the start moves to D. If the position is
  // the last journal, nothing is left that may go.
  if (p != snapshots_.end() && PositionOf(p) >= PositionOf(start)) {
    start = std::next(p);
    if (start == snapshots_.end()) return tracker_error::kLogCantDelete;
  }
  return RemoveJournals(start, snapshots_.end(), true);
}

// Removes the journals from first up to, but not including, end; with empty_end the journal at end
// stays in the list without its contents. Equal iterators remove nothing and just empty that
// journal. The header is saved before a file is deleted, so an interruption in between leaves
// unused files rather than entries whose files are gone.
uint32_t CChangedBlockTracker::RemoveJournals(JournalList::iterator first,
                                              JournalList::iterator end, bool empty_end) {
  if (first != end) {
    HeaderNodeRef replication = Replication();
    replication.SetDeferred(true);
    HeaderNodeList entries;
    if (replication.ListServiceSnapshots(entries) != 0) return tracker_error::kFunctionFailed;
    CountingCriticalSectionGuard hold(&header_->lock());
    for (auto j = first; j != end; ++j) {
      for (HeaderNodeRef& entry : entries) {
        if (!entry.empty() && VolumeHostPath(entry.GetText().c_str()) == (*j)->path()) {
          entry.Remove();
        }
      }
    }
    if (header_->Save() != 0) return tracker_error::kFunctionFailed;
  }
  for (auto j = first; j != end; ++j) {
    (*j)->Delete();
    // These iterators must be let go before the erase, after which they would point to removed
    // elements.
    if (cur_snap_ == j) cur_snap_ = snapshots_.end();
    if (mounted_ == j) mounted_ = snapshots_.end();
  }
  if (empty_end && end != snapshots_.end()) (*end)->Truncate();
  snapshots_.erase(first, end);
  return 0;
}

// Drops what is newer than the presented point. It names the journal after that point in a
// deletion without up_to, and DeleteSnapshotsCommand removes from there to the end.
uint32_t CChangedBlockTracker::TrimLogEndCommand() {
  if (replicator_) return tracker_error::kLogStateInvalid;
  const uint64_t frozen = frozen_time_;
  // Without mapping, the replica must be idle and exactly at the frozen time: with a frozen time
  // of 500 and a position of 400 the trimming is refused.
  if (!mapping_ && (busy_ || frozen == 0 || frozen != position_time_)) {
    return tracker_error::kLogStateInvalid;
  }
  const auto p = mapping_ ? mounted_ : cur_snap_;
  if (p == snapshots_.end()) return tracker_error::kLogStateInvalid;
  const auto next = std::next(p);
  if (next == snapshots_.end()) return 0;
  Deletion deletion;
  std::memcpy(deletion.id, (*next)->header()->seal_id, sizeof deletion.id);
  return DeleteSnapshotsCommand(deletion);
}

bool CChangedBlockTracker::IsFrozenCommand() {
  if (replicator_) return false;
  if (mapping_) return mounted_ != snapshots_.end();
  const uint64_t frozen = frozen_time_;
  return !busy_ && frozen != 0 && frozen == position_time_;
}

// Asks the tracker thread, which writes its answer into the local byte. The first tests settle
// cases that need no command, and a failed post counts as not frozen.
bool CChangedBlockTracker::IsFrozen() {
  if (replicator_ || storage_ == nullptr || StorageSnapshotMode()) return false;
  if (!mapping_ && busy_) return false;
  uint8_t frozen = 0;
  if (PostCommand(TrackerCommand::kIsFrozen, 0, &frozen, false) != 0) return false;
  return frozen != 0;
}

}  // namespace duplane
