// The replicator's sender: it ships the pages of its journals to the asynchronous replica in
// short steps on the tracker thread, has the replica create each sealed journal's snapshot and
// then drops the journals the replica holds. A round resumes inside a journal at the page the
// replica reports, and the transfer size adapts to the link.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/service_events.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

// Reported when a round cannot start or go on just now: the replica is synchronising or too few
// flush slots are free. Nothing is lost by it, because the next round asks the replica again where
// to continue.
constexpr uint32_t kBusy = 170;
// Has two meanings. From SendFromPage it says that the step's time is used up with the page
// unfinished, and the transfer step posts itself again. From ReplicatorTransferStep it ends the
// round: all recorded pages are sent, but the journal is not sealed yet.
constexpr uint32_t kRetry = 1237;
constexpr uint32_t kNotConnected = 2250;
constexpr uint32_t kSynchronizing = 2;
constexpr uint32_t kFreeSlotsToSend = 8;
constexpr uint32_t kSmallestChunk = 8192;
// The chunk doubles only from 0x40000 (256 KiB) or less, so doubling never takes it past 512 KiB.
constexpr uint32_t kLargestChunk = 0x80000;
// How long one step may send before it gives the tracker thread back by posting a new step.
constexpr uint64_t kStepMilliseconds = 1000;
constexpr uint64_t kSlowPieceMilliseconds = 500;
constexpr int32_t kStatusReplicating = 1;
constexpr int32_t kStatusWaiting = 2;

// Copies the four bytes, so `at` needs no alignment, and reads them in the host's byte order. The
// caller must make sure that four bytes follow `at`.
uint32_t Word(const uint8_t* bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

}  // namespace

uint32_t CChangedBlockTracker::FreeFlushSlots() const {
  return static_cast<uint32_t>(flush_slots_.Count());
}

// Starts a round. It finds the newest snapshot the replica holds among this node's journals, takes
// the journal after it, asks how many of its pages the replica already has, and posts the first
// transfer step. A result of 0 does not mean that a round was started: it is also returned when
// one is running, when nothing is left to send and when a full copy is required.
uint32_t CChangedBlockTracker::ReplicatorUpdateStep() {
  // A running round owns cur_snap_, page_index_ and cur_send_; starting again would move them
  // under it.
  if (busy_) return 0;
  if (!replicator_ || remote_ == nullptr) return tracker_error::kLogStateInvalid;
  if (remote_->SyncStatus() == kSynchronizing || FreeFlushSlots() < kFreeSlotsToSend) {
    return kBusy;
  }
  if (StorageSnapshotMode()) return StorageReplicationRound();
  if (SnapshotJournalCount() == 0) return tracker_error::kLogNotEnoughContainers;
  if (full_copy_needed_) {
    // Resumed before the replica's whole copy began: what the journals hold has a gap.
    SuspendCommand();
    remote_->RequireFullCopy();
    return 0;
  }
  std::vector<ReplicaSnapshotRecord> held;
  if (const uint32_t listed = CallReplica([&] { return remote_->GetSnapshotsList(&held); });
      listed != 0) {
    return listed;
  }
  // A replica that holds no snapshot yet receives every journal.
  if (held.empty()) {
    cur_snap_ = snapshots_.begin();
  } else {
    // Searches from the back, so the last record whose state is not 2 wins: with states 1, 1, 2 it
    // is the second record.
    const auto newest = std::find_if(held.rbegin(), held.rend(),
                                     [](const ReplicaSnapshotRecord& r) { return r.state != 2; });
    uint8_t id[8] = {};
    if (newest != held.rend()) {
      // Rebuilds the first eight bytes of a seal id, with the sync id in bytes 0 to 3 and the type
      // in bytes 4 to 7. ReplicatorTransferStep takes the two words from the same places when it
      // has the replica create a snapshot.
      std::memcpy(id, &newest->sync_id, 4);
      std::memcpy(id + 4, &newest->type, 4);
    }
    uint32_t error = 0;
    const auto found = newest == held.rend()
                           ? snapshots_.end()
                           : FindJournalBySnapshot(id, sizeof id, newest->time, &error);
    if (found == snapshots_.end()) {
      // The replica holds nothing this node can continue from: it must be synchronised fully.
      // Writes are no longer recorded from here on, so the administrator is told.
      LogAlways("%s: the newest snapshot of the asynchronous replica is none of this node's "
                "journals: the tracker stops and the replica needs a full synchronisation",
                device_name_.c_str());
      SuspendForFullCopy(tracker_error::kNotFound);
      return 0;
    }
    // With journals A, B and C and the replica's newest snapshot at B, sending goes on with C. If
    // C is the newest held, the position is the end of the list and there is nothing to do.
    cur_snap_ = std::next(found);
    if (cur_snap_ == snapshots_.end()) return 0;
  }
  // The journal being sent is the replica's open one (its seal id all zero) until the replica
  // creates its snapshot.
  uint64_t held_pages = 0;
  const uint8_t open_journal[journal::kIdSize] = {};
  if (const uint32_t counted = CallReplica([&] { return remote_->Pages(open_journal, &held_pages); });
      counted != 0) {
    // Back to the end, which GetProgressCommand and DeleteSnapshotsCommand read as no position.
    cur_snap_ = snapshots_.end();
    return counted;
  }
  // The count is also the index of the next page: a replica that holds 5 pages has 0 to 4 and gets
  // page 5. A page broken off halfway is sent again from its descriptor table, since EndRound
  // cleared cur_send_.
  page_index_ = static_cast<int64_t>(held_pages);
  position_time_ = (*cur_snap_)->header()->creation_time;
  // No page travels with the first command, so the step acquires one itself. busy_ is set only
  // after the post succeeded; a failed post therefore leaves no round marked as running.
  if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
      posted != 0) {
    return posted;
  }
  busy_ = true;
  // Counts the journals behind the one being sent: with four journals and the second being sent,
  // the distance is 3 and pending_ becomes 2.
  pending_ = static_cast<uint32_t>(std::distance(cur_snap_, snapshots_.end()) - 1);
  const journal::JournalHeader& sending = *(*cur_snap_)->header();
  next_snapshot_time_ = sending.seal_time != 0 ? sending.seal_time : sending.creation_time;
  // CreateSnapshot gives one time to the sealing of a journal and to the creation of its
  // successor, so this creation time stands for the previous snapshot. The first journal has no
  // predecessor, and the old value stays.
  if (cur_snap_ != snapshots_.begin()) last_replicated_time_ = sending.creation_time;
  return 0;
}

// Ends a round and takes over the page, which may be null. cur_snap_ is left alone, so deletions
// still see how far the replication has come.
uint32_t CChangedBlockTracker::EndRound(JournalPage* page, uint32_t result) {
  busy_ = false;
  cur_send_ = 0;
  ReleasePage(std::unique_ptr<JournalPage>(page));
  return result;
}

// One step of the round: it reads a page if none is half sent, sends from it until the time is up,
// and finishes the journal once its last page is out. The raw page pointer is owned here; every
// path either passes it on with the next command or gives it back through ReleasePage.
uint32_t CChangedBlockTracker::ReplicatorTransferStep(JournalPage* page) {
  // A purge clears busy_ while a step may still be queued. Such a late step has nothing to do but
  // return its page.
  if (!busy_) {
    ReleasePage(std::unique_ptr<JournalPage>(page));
    return tracker_error::kLogStateInvalid;
  }
  // These conditions are tested again at each step, because they can change while the command
  // waits in the queue.
  if (remote_ == nullptr || !remote_->IsConnected()) return EndRound(page, kNotConnected);
  if (remote_->SyncStatus() == kSynchronizing) return EndRound(page, kBusy);
  if (FreeFlushSlots() < kFreeSlotsToSend) return EndRound(page, kBusy);
  if (StorageSnapshotMode()) return StorageTransferStep();
  if (cur_snap_ == snapshots_.end()) return EndRound(page, tracker_error::kNotFound);
  status_ = kStatusReplicating;
  JournalFile& sending = **cur_snap_;
  // A replica that claims more pages than the journal has holds writes this node never
  // recorded, or lost track of what it took: only a whole copy brings the two level again.
  if (static_cast<uint64_t>(page_index_) > sending.PageCount()) {
    LogAlways("%s: the asynchronous replica holds %lld pages of the journal being sent, which "
              "has %llu here: the two disagree",
              device_name_.c_str(), static_cast<long long>(page_index_),
              static_cast<unsigned long long>(sending.PageCount()));
    EndRound(page, 0);
    SuspendForFullCopy(tracker_error::kLogInvalidRange);
    return tracker_error::kLogInvalidRange;
  }
  if (static_cast<uint64_t>(page_index_) < sending.PageCount()) {
    if (page == nullptr) {
      // A step without a page must be at a page's start: an offset into a page means nothing
      // without the buffer it belongs to.
      LV_ASSERT(!cur_send_);
      uint32_t error = 0;
      page = AcquirePage(&error).release();
      if (page == nullptr) return EndRound(nullptr, error);
    }
    // A nonzero offset means that the buffer already holds the page and part of it has been sent,
    // so it is neither read nor verified again.
    if (cur_send_ == 0) {
      uint32_t read = sending.ReadPage(static_cast<uint64_t>(page_index_), *page);
      // Nor a page whose records do not match their checksums: they are not what was written.
      if (read == 0 && !page->VerifyRecords()) read = tracker_error::kLogCorruptionDetected;
      if (read != 0) {
        // A damaged page can never be sent: the replica would miss its writes.
        if (read == tracker_error::kLogCorruptionDetected) SuspendForFullCopy(read);
        return EndRound(page, read);
      }
    }
    const uint32_t sent = SendFromPage(*page);
    // The page is complete and the next one follows. On kRetry both page_index_ and cur_send_
    // stay, and the next step continues inside the same page.
    if (sent == tracker_error::kLogBlocksExhausted) {
      ++page_index_;
    } else if (sent != kRetry) {
      return EndRound(page, sent);
    }
  }
  if (static_cast<uint64_t>(page_index_) == sending.PageCount()) {
    // An open journal can still grow, so its snapshot cannot be created yet. The round ends here
    // and a later one picks up the pages added since.
    if (!sending.IsSealed()) {
      status_ = kStatusWaiting;
      return EndRound(page, kRetry);
    }
    const journal::JournalHeader& sealed = *sending.header();
    HeaderNodeRef entry = JournalEntry(sending.path());
    const uint32_t type = Word(sealed.seal_id, 4);
    const std::string title = entry.GetTitle().c_str();
    const std::string description = entry.GetDescription().c_str();
    const uint32_t sync_id = Word(sealed.seal_id, 0);
    const uint64_t seal_time = sealed.seal_time;
    // If this fails, cur_snap_ still points to this journal, and it is not deleted before the
    // replica has its snapshot.
    if (CallReplica([&] {
          return remote_->CreateSnapshot(title, description, sync_id, type != 0 ? type : 1,
                                         seal_time);
        }) != 0) {
      return EndRound(page, tracker_error::kLogTailInvalid);
    }
    if (pending_ > 0) --pending_;
    last_replicated_time_ = sealed.seal_time;
    // The seal id is copied because the deletion below empties the journal whose header `sealed`
    // refers to.
    Deletion sent_journal;
    std::memcpy(sent_journal.id, sealed.seal_id, sizeof sent_journal.id);
    sent_journal.up_to = true;
    // The position must move before the deletion, which stops short of it. Take A, B and C with B
    // just sent: with the position at C, A is removed and B emptied. Were it still at B, nothing
    // would be removed and A would be emptied instead.
    cur_snap_ = std::next(cur_snap_);
    page_index_ = 0;
    LV_ASSERT(cur_snap_ != snapshots_.end());
    if (cur_snap_ != snapshots_.end()) next_snapshot_time_ = (*cur_snap_)->header()->seal_time;
    // The sent journal stays, emptied, as the marker of the replica's newest snapshot.
    DeleteSnapshotsCommand(sent_journal);
    if (cur_snap_ == snapshots_.end()) return EndRound(page, 0);
  }
  // Posting again instead of looping lets other commands run between two steps. The page goes
  // along, so a half-sent one keeps its buffer; if the post fails it is still owned here and
  // EndRound returns it.
  if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, page, true);
      posted != 0) {
    return EndRound(page, posted);
  }
  return 0;
}

// Sends the descriptor table first and then the payload in pieces, with cur_send_ as the offset
// reached. kLogBlocksExhausted means the page is done, kRetry that time ran out, and any other
// result ends the round.
uint32_t CChangedBlockTracker::SendFromPage(JournalPage& page) {
  if (!replicator_) return tracker_error::kLogStateInvalid;
  if (page.header() == nullptr || page.RecordCount() <= 0) return tracker_error::kLogBlocksExhausted;
  const uint32_t page_size = page.page_size();
  const uint32_t table = journal::DescriptorTableSpace(page_size);
  const uint64_t deadline = os::MonotonicMilliseconds() + kStepMilliseconds;
  for (;;) {
    if (os::MonotonicMilliseconds() > deadline) return kRetry;
    const uint64_t started = os::MonotonicMilliseconds();
    bool last = false;
    // Offset 0 also stands for "table not sent yet", as no payload piece starts there.
    if (cur_send_ == 0) {
      if (const uint32_t sent =
              CallReplica([&] { return remote_->ReplicatePage(page.buffer(), table, page_size); });
          sent != 0) {
        return sent;
      }
      cur_send_ = table;
    } else {
      // Say the page has 65536 bytes, the table 4096 and the chunk is 32768. The first piece ends
      // at 36864; the second is cut to the 28672 bytes left and is the last, because 36864 + 32768
      // reaches past the page.
      const uint32_t piece = std::min(chunk_size_, page_size - cur_send_);
      last = cur_send_ + chunk_size_ >= page_size;
      if (const uint32_t sent = CallReplica([&] {
            return remote_->ReplicatePayload(page.buffer() + cur_send_, piece, cur_send_, last);
          });
          sent != 0) {
        // A smaller chunk is left behind for the next round, which may get through where this
        // piece failed.
        if (chunk_size_ > kSmallestChunk) chunk_size_ /= 2;
        return sent;
      }
      cur_send_ = last ? 0 : cur_send_ + piece;
    }
    const uint64_t now = os::MonotonicMilliseconds();
    uint64_t elapsed = now - started;
    const uint64_t remaining = deadline > now ? deadline - now : 0;
    // From here `elapsed` becomes the estimate for the next piece. After 600 ms the chunk is
    // halved and the estimate is 300. After 200 ms it is doubled, with an estimate of 400, if more
    // than 400 ms remain. After 300 ms it stays, since 600 would exceed the limit for a slow
    // piece.
    if (elapsed > kSlowPieceMilliseconds) {
      if (chunk_size_ > kSmallestChunk) {
        chunk_size_ /= 2;
        elapsed /= 2;
      }
    } else if (2 * elapsed < remaining && 2 * elapsed <= kSlowPieceMilliseconds &&
               chunk_size_ <= kLargestChunk / 2) {
      chunk_size_ *= 2;
      elapsed *= 2;
    }
    // Tested before the time, so that a page finished at the very end of the step still counts as
    // sent.
    if (last) return tracker_error::kLogBlocksExhausted;
    // Stops early when the next piece would probably overrun: with 250 ms left and an estimate of
    // 300, the rest waits for the next step.
    if (remaining < elapsed) return kRetry;
  }
}

uint32_t CChangedBlockTracker::GetReplicationState(ReplicationState* state) {
  std::lock_guard hold(lock_);
  const TrackerState current = this->state();
  if (!replicator_ ||
      (current != TrackerState::kTracking && current != TrackerState::kSuspended)) {
    return tracker_error::kLogStateInvalid;
  }
  HeaderNodeRef replication = Replication();
  if (replication.empty()) return tracker_error::kFunctionFailed;
  state->status = status_;
  state->pending = pending_;
  state->last_replicated = last_replicated_time_;
  state->replicating = next_snapshot_time_;
  // Stays 0 when no task of type 4 with a readable start is found.
  state->next_scheduled = 0;
  HeaderNodeList tasks;
  if (replication.ListTasks(tasks) == 0) {
    for (HeaderNodeRef& task : tasks) {
      if (task.GetType() != 4) continue;
      BrokenDownTime start{};
      if (task.GetTaskTime(&start) != 0) break;
      uint64_t next = static_cast<uint64_t>(timegm(&start));
      const uint64_t step = uint64_t{task.GetPeriod()} + task.GetDuration();
      // A schedule whose intervals add up to nothing reports its start instead of looping.
      if (step != 0) {
        const uint64_t now = Now();
        // Rounds up to the first run not before now. With a start of 1000, a step of 300 and now
        // 1750, (750 + 299) / 300 gives 3 and the next run is 1900. A start in the future is left
        // as it is.
        if (next < now) next += (now - next + step - 1) / step * step;
      }
      state->next_scheduled = next;
      break;
    }
  }
  return 0;
}

uint32_t CChangedBlockTracker::GetProgressCommand(ReplicationProgress* progress) {
  // Preset to values no measurement yields, so a caller can tell unknown progress from 0 percent.
  // When the storage's statistic fails, the call still returns 0 with the percentage at 255.
  std::memset(progress->id, 0xFF, sizeof progress->id);
  progress->percent = 255;
  if (StorageSnapshotMode()) {
    // Until the difference of the snapshot being sent is open there is nothing to report.
    if (high_snapshot_id_ == 0 || difference_block_size_ == 0) {
      return tracker_error::kLogStateInvalid;
    }
    std::memcpy(progress->id, &high_snapshot_id_, sizeof high_snapshot_id_);
    uint64_t kib = 0;
    if (storage_->GetSnapshotsDiffStatistic(low_snapshot_id_, high_snapshot_id_, &kib) != 0) {
      return 0;
    }
    // 10240 KiB in blocks of 65536 bytes are 160 blocks, so 40 sent blocks make 25 percent. The
    // cap keeps the value at 100 if more blocks were sent than the statistic counts.
    const uint64_t blocks = kib * 1024 / difference_block_size_;
    progress->percent =
        blocks == 0 ? 100 : static_cast<uint8_t>(std::min<uint64_t>(blocks_sent_ * 100 / blocks, 100));
    return 0;
  }
  if (cur_snap_ == snapshots_.end()) return tracker_error::kLogStateInvalid;
  const journal::JournalHeader& sending = *(*cur_snap_)->header();
  std::memcpy(progress->id, sending.seal_id, sizeof progress->id);
  const uint64_t pages = (*cur_snap_)->PageCount();
  // Counts whole pages: 3 of 8 give 37, and a half-sent page adds nothing. An empty journal
  // reports 100, which also avoids the division by zero.
  progress->percent =
      pages == 0 ? 100 : static_cast<uint8_t>(static_cast<uint64_t>(page_index_) * 100 / pages);
  return 0;
}

// Looks at the volume of the newest journal, the last in the list, since new journals are appended
// there. If the volume cannot be queried, no warning is given.
void CChangedBlockTracker::CheckFreeSpace() {
  if (snapshots_.empty()) return;
  const std::string& path = snapshots_.back()->path();
  const std::string folder = path.substr(0, path.find_last_of("\\/"));
  VolumeCharacteristics volume;
  if (!GetVolumeCharacteristics(folder.c_str(), &volume)) return;
  if (warnings_.LowSpaceDue(volume.free_clusters, volume.total_clusters)) {
    const char* texts[] = {folder.c_str(), device_name_.c_str()};
    ReportServiceEvent(event_callback_, event_context_, kEventLowFreeSpace, texts);
  }
}

// pending_ is the number of journals waiting behind the one being sent; warnings_ decides from it
// and the time whether an event is due.
void CChangedBlockTracker::CheckPendingThreshold(uint64_t now) {
  if (warnings_.ThresholdDue(pending_, replication_threshold_, now)) {
    const std::string threshold = std::to_string(replication_threshold_);
    const char* texts[] = {device_name_.c_str(), threshold.c_str()};
    ReportServiceEvent(event_callback_, event_context_, kEventTrackerThreshold, texts);
  }
}

}  // namespace duplane
