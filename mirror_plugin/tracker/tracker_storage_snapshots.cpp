// The tracker over a storage that keeps snapshots of its own: its snapshots are the storage's,
// made, listed and deleted through the storage, and no journal is kept. The replica of a
// replicator in journal mode applies the shipped pages straight to the storage (tracker
// recording) and counts them since its last snapshot, so that a round resumes at that page.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {
namespace {

// The storage's own "current data" snapshot number, which a revert to no snapshot names.
constexpr uint32_t kNoSnapshotId = 0xFFFFFFFFu;
// A snapshot type, like the one a request carries; DeleteStorageSnapshotsExceptCommand sweeps it
// along with the type asked for.
constexpr uint32_t kMarkedForDeletion = 4;

// A storage snapshot is known by a 32-bit sync id, carried in the first four bytes of a journal
// id. The copy avoids an unaligned read and mirrors the one that fills `seal_id` in
// ListStorageSnapshotsCommand, so both must keep the same place and byte order.
uint32_t SyncIdOf(const uint8_t* id) {
  uint32_t value = 0;
  std::memcpy(&value, id, sizeof value);
  return value;
}

}  // namespace

bool CChangedBlockTracker::StorageSnapshotMode() const {
  return storage_ != nullptr && storage_->SupportsSnapshots();
}

// The page count runs from the last snapshot, so it is cleared before a new one is taken; if
// clearing fails, no snapshot is made.
uint32_t CChangedBlockTracker::CreateStorageSnapshotCommand(const StorageSnapshotRequest& request) {
  FunctionTracer trace("CChangedBlockTracker::CreateStorageSnapshotCommand");
  if (const uint32_t cleared = ClearPagesProgress(); cleared != 0) return cleared;
  uint32_t type = 0;
  // The request's id packs two values: bytes 0 to 3 are the sync id, bytes 4 to 7 the snapshot
  // type.
  std::memcpy(&type, request.id + 4, sizeof type);
  return storage_->CreateSnapshot(request.name, request.description, SyncIdOf(request.id), type,
                                  request.time);
}

// Presents storage snapshots as journal headers, for callers that know only journals.
// DeleteStorageSnapshotsCommand also uses the result as the list of snapshots that may not be
// deleted, so a change in what is listed changes what can be deleted.
uint32_t CChangedBlockTracker::ListStorageSnapshotsCommand(
    std::vector<journal::JournalHeader>* headers) {
  headers->clear();
  std::vector<ReplicaSnapshotRecord> local;
  if (const uint32_t listed = storage_->ListSnapshots(&local); listed != 0) return listed;
  auto from = local.begin();
  if (replicator_ && low_snapshot_id_ == 0 && high_snapshot_id_ == 0) {
    std::vector<ReplicaSnapshotRecord> remote;
    if (remote_ == nullptr || remote_->GetSnapshotsList(&remote) != 0 || remote.empty()) return 0;
    const ReplicaSnapshotRecord& last = remote.back();
    from = std::find_if(local.size() > 1 ? std::next(local.begin()) : local.end(), local.end(),
                        [&](const ReplicaSnapshotRecord& r) { return SameSnapshot(r, last); });
  } else if (!replicator_ && !local.empty()) {
    // A replica lists just its newest snapshot, the one a replicator's next difference starts
    // from.
    from = std::prev(local.end());
  }
  for (auto s = from; s != local.end(); ++s) {
    // With a difference under way, the replicator lists its two ends: with low 5 and high 7,
    // snapshot 6 is passed over.
    if (replicator_ && s->internal_id != low_snapshot_id_ && s->internal_id != high_snapshot_id_) {
      continue;
    }
    journal::JournalHeader header{};
    header.header_size = journal::kJournalHeaderSize;
    header.version_major = 1;
    header.flags = journal::kTrackerFlags;
    header.data_offset = journal::kHeaderAreaSize;
    header.page_size = kTrackerPageSize;
    // The time of this listing, not the snapshot's own time, so two listings of one snapshot
    // differ here.
    header.creation_time = Now();
    std::memcpy(header.signature, journal::kSignature, sizeof header.signature);
    std::memcpy(header.owner_id, tracker_id_, sizeof header.owner_id);
    // Only the first four bytes are set; the rest stay zero from the header's initialisation.
    std::memcpy(header.seal_id, &s->sync_id, sizeof s->sync_id);
    journal::SealJournalHeader(header);
    headers->push_back(header);
  }
  return 0;
}

// Serves three requests. `up_to` with a zero id resets progress and reverts without looking at the
// list; `up_to` with another id deletes that one snapshot and leaves older ones alone; without
// `up_to`, the storage is reverted to the named snapshot.
uint32_t CChangedBlockTracker::DeleteStorageSnapshotsCommand(const Deletion& deletion) {
  const bool purge =
      deletion.up_to && std::all_of(deletion.id, deletion.id + journal::kIdSize,
                                    [](uint8_t b) { return b == 0; });
  std::vector<ReplicaSnapshotRecord> local;
  uint32_t revert_to = kNoSnapshotId;
  if (!purge) {
    if (const uint32_t listed = storage_->ListSnapshots(&local); listed != 0) return listed;
    const uint32_t sync_id = SyncIdOf(deletion.id);
    const auto found = std::find_if(local.begin(), local.end(), [&](const auto& r) {
      return r.sync_id == sync_id;
    });
    if (deletion.up_to) {
      if (found == local.end()) return tracker_error::kNotFound;
      std::vector<journal::JournalHeader> needed;
      if (const uint32_t listed = ListStorageSnapshotsCommand(&needed); listed != 0) return listed;
      const bool still_needed = std::any_of(needed.begin(), needed.end(), [&](const auto& h) {
        return SyncIdOf(h.seal_id) == sync_id;
      });
      // Refuses a snapshot that replication still relies on. The second test protects a replica's
      // newest snapshot by the list read above, whatever the second listing returned.
      if (still_needed || (!replicator_ && std::next(found) == local.end())) {
        return tracker_error::kLogCantDelete;
      }
      return storage_->DeleteSnapshot(found->internal_id);
    }
    // A sync id that matches no snapshot is not an error here: `revert_to` keeps kNoSnapshotId.
    if (found != local.end()) revert_to = found->sync_id;
  }
  // Progress and round state describe the data about to be replaced, so they go before the revert;
  // once cleared, they are not restored if the revert fails.
  if (const uint32_t cleared = ClearPagesProgress(); cleared != 0) return cleared;
  busy_ = false;
  cur_send_ = 0;
  ResetReplication();
  return storage_->Revert(revert_to);
}

// Deletes the snapshots of one type, adding to the caller's own `keep` list those that replication
// needs, so the caller sees the list grown on return.
uint32_t CChangedBlockTracker::DeleteStorageSnapshotsExceptCommand(
    StorageSnapshotExceptions& exceptions) {
  const uint32_t type = exceptions.type;
  std::vector<uint32_t>& keep = exceptions.keep;
  if (!StorageSnapshotMode()) return tracker_error::kLogStateInvalid;
  std::vector<ReplicaSnapshotRecord> local;
  if (const uint32_t listed = storage_->ListSnapshots(&local); listed != 0) return listed;
  if (!replicator_) {
    // Without its newest snapshot the replica would have no common point from which a replicator
    // could send a difference.
    if (!local.empty()) keep.push_back(local.back().sync_id);
  } else {
    // With neither end known, the replicator cannot tell which snapshots to protect, so it deletes
    // nothing.
    if (low_snapshot_id_ == 0 && high_snapshot_id_ == 0) return tracker_error::kLogStateInvalid;
    for (const ReplicaSnapshotRecord& s : local) {
      if (s.internal_id == low_snapshot_id_ || s.internal_id == high_snapshot_id_) {
        keep.push_back(s.sync_id);
      }
    }
  }
  const uint32_t deleted = storage_->DeleteSnapshots(type, keep);
  // A request for type 2 makes two passes, type 2 then type 4, with the same `keep`; a request for
  // type 4 needs one. A failed first pass skips the second.
  if (deleted != 0 || type == kMarkedForDeletion) return deleted;
  return storage_->DeleteSnapshots(kMarkedForDeletion, keep);
}

// Matches a snapshot across two nodes, as StorageReplicationRound does with the replica's list.
// `internal_id` and `state` are left out of the comparison, so records that differ only there
// still match.
bool SameSnapshot(const ReplicaSnapshotRecord& a, const ReplicaSnapshotRecord& b) {
  return a.type == b.type && a.sync_id == b.sync_id && a.time == b.time && a.name == b.name &&
         a.description == b.description;
}

}  // namespace duplane
