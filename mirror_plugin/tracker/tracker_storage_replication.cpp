// The replicator's sender over a storage that keeps snapshots of its own: no journal is kept, so
// a round sends the blocks that changed between the snapshot the replica holds last and the next
// one, read from that snapshot opened as a device, and then has the replica take the same
// snapshot. Each transfer step sends one piece of adjacent blocks, up to the transfer size, which
// adapts to the link; a step that fails ends the round, and the next round goes on from the
// piece that failed.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_device.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

constexpr uint32_t kLargestStorageChunk = 0x40000;
constexpr uint32_t kSmallestStorageChunk = 8192;
constexpr uint64_t kSlowStorageWriteMilliseconds = 1000;
constexpr uint64_t kFastStorageWriteMilliseconds = 500;
constexpr uint32_t kTemporaryType = 3;
constexpr int32_t kStorageStatusReplicating = 1;
constexpr int32_t kStorageStatusWaiting = 2;

// A snapshot the replica is to receive and that counts as one: a user's or a scheduled one.
bool Replicable(const ReplicaSnapshotRecord& r) {
  return (r.type == 1 || r.type == 16) && r.state == 0;
}
// A snapshot the sender ships: a replicable one, or a synchronous snapshot between them.
bool Shippable(const ReplicaSnapshotRecord& r) {
  return (r.type == 1 || r.type == 2 || r.type == 16) && r.state == 0;
}

using SnapshotRecords = std::vector<ReplicaSnapshotRecord>;

uint32_t ReplicableFrom(SnapshotRecords::const_iterator from, SnapshotRecords::const_iterator end) {
  return static_cast<uint32_t>(std::count_if(from, end, Replicable));
}
uint64_t FirstReplicableTime(SnapshotRecords::const_iterator from,
                             SnapshotRecords::const_iterator end) {
  const auto found = std::find_if(from, end, Replicable);
  return found == end ? 0 : found->time;
}

}  // namespace

void CChangedBlockTracker::DropDifference() {
  if (difference_context_ != 0 && storage_ != nullptr) {
    storage_->CancelSnapshotsDiff(difference_context_);
  }
  difference_context_ = 0;
  difference_blocks_.clear();
  difference_block_size_ = 0;
  blocks_sent_ = 0;
  page_index_ = 0;
}

uint32_t CChangedBlockTracker::EndStorageRound(uint32_t result) {
  busy_ = false;
  cur_send_ = 0;
  return result;
}

uint32_t CChangedBlockTracker::StorageReplicationRound() {
  // A snapshot part-way sent goes on where it stopped.
  if (high_snapshot_id_ != 0) {
    const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
    if (posted == 0) busy_ = true;
    return posted;
  }
  SnapshotRecords sn_local, sn_remote;
  if (const uint32_t listed = storage_->ListSnapshots(&sn_local); listed != 0) return listed;
  if (const uint32_t listed = CallReplica([&] { return remote_->GetSnapshotsList(&sn_remote); });
      listed != 0) {
    return listed;
  }
  LV_ASSERT(!sn_local.empty());
  LV_ASSERT(!sn_remote.empty());
  if (sn_remote.empty()) {
    // A replica without snapshots receives the first one whole: its difference from nothing.
    const auto s = std::find_if(sn_local.cbegin(), sn_local.cend(), Shippable);
    if (s == sn_local.cend()) {
      status_ = kStorageStatusWaiting;
      pending_ = 0;
      return 0;
    }
    low_snapshot_id_ = 0;
    high_snapshot_id_ = s->internal_id;
    pending_ = ReplicableFrom(sn_local.cbegin(), sn_local.cend());
    last_replicated_time_ = 0;
    next_snapshot_time_ = FirstReplicableTime(s, sn_local.cend());
    status_ = kStorageStatusReplicating;
  } else {
    const auto newest = std::find_if(sn_remote.crbegin(), sn_remote.crend(),
                                     [](const ReplicaSnapshotRecord& r) { return r.state != 2; });
    const auto d = newest == sn_remote.crend()
                       ? sn_local.cend()
                       : std::find_if(sn_local.cbegin(), sn_local.cend(),
                                      [&](const auto& r) { return SameSnapshot(r, *newest); });
    if (d == sn_local.cend()) {
      LogAlways("%s: the newest snapshot of the asynchronous replica is none of this node's "
                "storage snapshots: the tracker stops and the replica needs a full "
                "synchronisation",
                device_name_.c_str());
      SuspendForFullCopy(tracker_error::kNotFound);
      return 0;
    }
    // The replica's own list says where it stands: a whole copy asked earlier is over.
    MarkReplicaFullCopy(false);
    const auto s = std::find_if(std::next(d), sn_local.cend(), Shippable);
    pending_ = s == sn_local.cend() ? 0 : ReplicableFrom(std::next(s), sn_local.cend());
    next_snapshot_time_ = FirstReplicableTime(s, sn_local.cend());
    const auto before = std::find_if(std::make_reverse_iterator(std::next(d)), sn_local.crend(),
                                     Replicable);
    last_replicated_time_ = before == sn_local.crend() ? 0 : before->time;
    status_ = s != sn_local.cend() ? kStorageStatusReplicating : kStorageStatusWaiting;
    if (s == sn_local.cend()) return 0;
    low_snapshot_id_ = d->internal_id;
    high_snapshot_id_ = s->internal_id;
  }
  DropDifference();
  snapshot_reader_.reset();
  const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
  if (posted == 0) busy_ = true;
  return posted;
}

uint32_t CChangedBlockTracker::StorageTransferStep() {
  if (!snapshot_reader_) {
    uint32_t error = 0;
    snapshot_reader_ = storage_->OpenSnapshot(high_snapshot_id_, &error);
    if (!snapshot_reader_) {
      LogAlways("%s: the storage snapshot %u cannot be opened for its replication (%u)",
                device_name_.c_str(), high_snapshot_id_, error);
      high_snapshot_id_ = 0;
      return EndStorageRound(error != 0 ? error : tracker_error::kFunctionFailed);
    }
  }
  const bool part_sent = static_cast<size_t>(page_index_) >= difference_blocks_.size();
  const bool started = difference_block_size_ != 0;
  if (part_sent && started && difference_context_ == 0) return FinishStorageSnapshot();
  if (part_sent) {
    uint32_t block_size = difference_block_size_;
    if (const uint32_t read = storage_->GetSnapshotsDiff(low_snapshot_id_, high_snapshot_id_,
                                                         &difference_context_,
                                                         &difference_blocks_, &block_size);
        read != 0) {
      // A part that did not arrive cannot be asked for again: the next round starts the
      // difference afresh, sending again what went already rather than leaving a gap.
      LogAlways("%s: the difference of the storage snapshots %u and %u cannot be read (%u)",
                device_name_.c_str(), low_snapshot_id_, high_snapshot_id_, read);
      difference_context_ = 0;
      DropDifference();
      return EndStorageRound(read);
    }
    if (!started) difference_block_size_ = block_size;
    page_index_ = 0;
  }
  const uint32_t b = difference_block_size_;
  if (static_cast<size_t>(page_index_) < difference_blocks_.size()) {
    const uint32_t s = header_->GetStorageByLun(0, true).GetGeometry().sector_size;
    if (s == 0 || b == 0 || b % s != 0) {
      LogAlways("%s: a difference block of %u bytes does not fit sectors of %u bytes",
                device_name_.c_str(), b, s);
      return EndStorageRound(tracker_error::kFunctionFailed);
    }
    const size_t first = static_cast<size_t>(page_index_);
    size_t next = first + 1;
    uint32_t c = b;
    // Adjacent blocks travel together, up to the transfer size.
    while (next < difference_blocks_.size() &&
           difference_blocks_[next] == difference_blocks_[next - 1] + b / s &&
           c + b <= chunk_size_) {
      c += b;
      ++next;
    }
    std::vector<uint8_t> data(c);
    const uint64_t started_ms = os::MonotonicMilliseconds();
    uint8_t scsi_status = 0;
    uint8_t sense[18] = {};
    const uint32_t read = snapshot_reader_->Transfer(difference_blocks_[first], c / s, s,
                                                     data.data(), c, &scsi_status, sense, false);
    if (read != 0 || scsi_status != 0) {
      LogAlways("%s: %u bytes at sector %llu of the storage snapshot %u cannot be read (%u, "
                "status %u)",
                device_name_.c_str(), c,
                static_cast<unsigned long long>(difference_blocks_[first]), high_snapshot_id_,
                read, unsigned{scsi_status});
      return EndStorageRound(tracker_error::kFunctionFailed);
    }
    const auto can_halve = [&] {
      return chunk_size_ >= 2 * b && chunk_size_ > kSmallestStorageChunk;
    };
    if (CallReplica([&] {
          return remote_->WriteBlocks(difference_blocks_[first], c / s, data.data(), c);
        }) != 0) {
      if (can_halve()) chunk_size_ /= 2;
      return EndStorageRound(tracker_error::kFunctionFailed);
    }
    const uint64_t elapsed = os::MonotonicMilliseconds() - started_ms;
    if (elapsed > kSlowStorageWriteMilliseconds) {
      if (can_halve()) chunk_size_ /= 2;
    } else if (elapsed <= kFastStorageWriteMilliseconds && c == chunk_size_ &&
               chunk_size_ < kLargestStorageChunk) {
      chunk_size_ *= 2;
    }
    page_index_ += static_cast<int64_t>(c / b);
    blocks_sent_ += c / b;
  }
  if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
      posted != 0) {
    return EndStorageRound(posted);
  }
  return 0;
}

uint32_t CChangedBlockTracker::FinishStorageSnapshot() {
  SnapshotRecords snapshots;
  if (const uint32_t listed = storage_->ListSnapshots(&snapshots); listed != 0) {
    return EndStorageRound(listed);
  }
  const auto current =
      std::find_if(snapshots.cbegin(), snapshots.cend(),
                   [&](const auto& r) { return r.internal_id == high_snapshot_id_; });
  LV_ASSERT(current != snapshots.end());
  if (current == snapshots.cend()) {
    // Deleted while it was sent: the next round picks the replica's next snapshot afresh.
    ResetReplication();
    return EndStorageRound(tracker_error::kNotFound);
  }
  if (const uint32_t created = CallReplica([&] {
        return remote_->CreateSnapshot(current->name, current->description, current->sync_id,
                                       current->type, current->time);
      });
      created != 0) {
    if (created == tracker_error::kFunctionFailed) ResetReplication();
    return EndStorageRound(created);
  }
  if (Replication().GetOrAddChild("replicated").SetNumber(high_snapshot_id_) != 0) {
    LogAlways("%s: the replicated snapshot %u cannot be kept in the header",
              device_name_.c_str(), high_snapshot_id_);
  }
  snapshot_reader_.reset();
  DropDifference();
  if (Replicable(*current)) last_replicated_time_ = current->time;
  const auto candidate = std::find_if(std::next(current), snapshots.cend(),
                                      [](const auto& r) { return r.state == 0; });
  pending_ = ReplicableFrom(candidate, snapshots.cend());
  low_snapshot_id_ = high_snapshot_id_;
  if (candidate != snapshots.cend() && candidate->type != kTemporaryType) {
    high_snapshot_id_ = candidate->internal_id;
    next_snapshot_time_ = FirstReplicableTime(candidate, snapshots.cend());
    if (next_snapshot_time_ == 0) status_ = kStorageStatusWaiting;
    if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
        posted != 0) {
      return EndStorageRound(posted);
    }
    return 0;
  }
  high_snapshot_id_ = 0;
  status_ = kStorageStatusWaiting;
  next_snapshot_time_ = 0;
  return EndStorageRound(0);
}

}  // namespace duplane
