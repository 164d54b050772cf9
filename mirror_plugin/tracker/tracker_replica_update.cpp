// The replica's update: it moves the storage under the device through the received journals in
// the background, forward applying new data and backward applying old data, towards the frozen
// point (as far forward as the journals go without one). Each applied page is replaced in its
// journal by the data it overwrote, and that counterpart is first written to the base journal,
// whose seal id names the journal being applied, so that a crash at any point is repaired at
// the next start. A mapping replica only moves forward, while a frozen point is set.
#include <cstring>
#include <iterator>

#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {
namespace {


// Only the data-mark bits are kept, so results can be compared with == whatever other flags the
// page header carries.
uint32_t MarkOf(const JournalPage& page) { return page.header()->flags & journal::kDataMarkMask; }

// The page index a counterpart in the base journal belongs to.
int64_t SealTagOf(const JournalPage& page) {
  // Reverses the split made when ApplyPage seals a counterpart: index 5 is stored as high 0, low
  // 5. The high half is widened before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  return static_cast<int64_t>((uint64_t{page.header()->seal_tag_high} << 32) |
                              page.header()->seal_tag_low);
}

// The time of a page's first record (its page time when it has none).
uint64_t FirstRecordTime(const JournalPage& page) {
  return page.RecordCount() > 0 ? page.descriptor(0)->record_time : page.header()->page_time;
}

// The time of a page's first new-data record, 0 without one.
uint64_t FirstNewDataTime(const JournalPage& page) {
  uint32_t index = 0;
  const journal::RecordDescriptor* record = page.FirstNewDataRecord(&index);
  // A caller is expected to pass a page with new data. If there is none, the 0 returned makes a
  // test such as frozen < FirstNewDataTime(r) false, because the times are unsigned.
  LV_ASSERT(record != nullptr);
  return record != nullptr ? record->record_time : 0;
}

}  // namespace

// Applies one page of h to the storage in the given direction. Without region maps the order is
// fixed: build the counterpart from the storage, write it to the base journal, change the storage,
// then put the counterpart in the page's place in h. RecoverPosition relies on this order to tell
// how far an interrupted exchange came. A mapping replica skips the counterpart and so keeps no
// way back.
uint32_t CChangedBlockTracker::ApplyPage(JournalFile& h, JournalPage& p, int64_t index,
                                         bool forward, uint64_t frozen) {
  if (replicator_) return tracker_error::kLogContainerStateInvalid;
  // The front journal is the base that takes the counterpart, so at least one more must exist to
  // be applied.
  if (snapshots_.size() < 2) return tracker_error::kLogNotEnoughContainers;
  std::unique_ptr<JournalPage> counterpart;
  if (!mapping_) {
    uint32_t error = 0;
    counterpart = AcquirePage(&error);
    if (!counterpart) return error;
    const uint64_t tag = static_cast<uint64_t>(index);
    // The counterpart must read the sectors before ApplyToDevice overwrites them. The chain stops
    // at its first failure, when the storage is still unchanged.
    if ((error = counterpart->BuildCounterpart(p, *storage_, forward, frozen)) != 0 ||
        (error = counterpart->Seal(static_cast<uint32_t>(tag >> 32), static_cast<uint32_t>(tag),
                                   true)) != 0 ||
        (error = snapshots_.front()->WritePage(0, *counterpart)) != 0) {
      ReleasePage(std::move(counterpart));
      return error;
    }
  }
  uint32_t result = p.ApplyToDevice(*storage_, forward, frozen);
  // kLogBlocksExhausted also leads to the exchange, since the apply may have ended inside the page
  // at the frozen point. After any other failure h keeps its page, and the counterpart stays in
  // the base journal for RecoverPosition.
  if (counterpart && (result == 0 || result == tracker_error::kLogBlocksExhausted)) {
    const uint32_t exchanged = h.WritePage(static_cast<uint64_t>(index), *counterpart);
    // A failed exchange replaces the apply's result; a successful one leaves kLogBlocksExhausted
    // standing, so the caller still learns that the target was met.
    if (result == 0 || exchanged != 0) result = exchanged != 0 ? exchanged : result;
  }
  ReleasePage(std::move(counterpart));
  return result;
}

// Moves cur_snap_ to the next journal in the given direction, passing over empty ones, and makes
// the base journal name it. The stop code is returned only if the position did not move; after any
// move the result is 0 and the next step works on the new journal.
uint32_t CChangedBlockTracker::AdvanceJournal(bool forward, uint64_t frozen) {
  if (replicator_) return tracker_error::kLogStateInvalid;
  if (!busy_) return tracker_error::kFunctionFailed;
  const auto base = snapshots_.begin();
  const auto sealed_after = [](const JournalFile& j, uint64_t time) {
    return !j.IsSealed() || j.header()->seal_time > time;  // an open journal never ends
  };
  auto s = cur_snap_;
  uint32_t stop = 0;
  for (;;) {
    // The current journal may already span the frozen point. With frozen 100, a forward move stops
    // at a journal sealed at 120, and a backward move at one created at 90.
    if (frozen != 0 && (forward ? sealed_after(**s, frozen)
                                : (*s)->header()->creation_time <= frozen)) {
      stop = tracker_error::kLogBlocksExhausted;
      break;
    }
    if (forward) {
      if (++s == snapshots_.end()) {
        --s;
        stop = tracker_error::kLogInvalidRange;
        break;
      }
    } else if (--s == base) {
      ++s;
      stop = tracker_error::kLogInvalidRange;
      break;
    }
    if (frozen != 0) {
      // The step is not undone here: with frozen 100, a journal created at 110 becomes the current
      // one if the move got this far.
      if (forward && (*s)->header()->creation_time > frozen) {
        stop = tracker_error::kLogBlocksExhausted;
        break;
      }
      // Going back, a journal that ended by the frozen point must stay applied. With frozen 100
      // and a journal sealed at 95, the iterator returns to the later one.
      if (!forward && !sealed_after(**s, frozen)) {
        ++s;
        stop = tracker_error::kLogBlocksExhausted;
        break;
      }
    }
    if ((*s)->PageCount() != 0) break;
  }
  if (s == cur_snap_) return stop;
  JournalFile& b = **base;
  // RecoverPosition finds the current journal through this seal id, so the base must name the new
  // journal before a page of it is applied. On failure cur_snap_ is unchanged.
  if (const uint32_t reopened = b.ReopenForWriting(b.header()->flags, (*s)->header()->seal_id, true);
      reopened != 0) {
    return reopened;
  }
  if (mapping_) {
    // This must precede the assignment below, because the old cur_snap_ bounds the range to
    // remove.
    const uint32_t removed = RemoveJournals(cur_snap_, s, false);
    LV_ASSERT(removed == 0);
  }
  cur_snap_ = s;
  // -1 lets ReplicaTransferStep pick the last page when going backward.
  page_index_ = forward ? 0 : -1;
  return 0;
}

// Ends a round and takes ownership of the page, which may be null. Running out of journals or
// meeting the frozen point is a normal end: the position becomes the frozen time and the result 0.
// Real errors pass through and leave position_time_ as it was.
uint32_t CChangedBlockTracker::EndReplicaRound(JournalPage* page, uint32_t result) {
  busy_ = false;
  cur_send_ = 0;
  ReleasePage(std::unique_ptr<JournalPage>(page));
  if (result == tracker_error::kLogInvalidRange || result == tracker_error::kLogBlocksExhausted) {
    position_time_ = frozen_time_;
    return 0;
  }
  return result == tracker_error::kLogTailInvalid ? 0 : result;
}

// Handles one page, then posts itself again with the same page as buffer, so other queued commands
// can run between pages. The page is owned here as a raw pointer: every exit must either post it
// on or release it.
uint32_t CChangedBlockTracker::ReplicaTransferStep(JournalPage* page) {
  if (!busy_) {
    ReleasePage(std::unique_ptr<JournalPage>(page));
    return tracker_error::kLogStateInvalid;
  }
  const uint64_t frozen = frozen_time_;
  // The direction is worked out anew at each step, so a changed frozen point can turn a round
  // around. With position 50, frozen 80 goes forward and frozen 30 backward.
  const bool forward = frozen == 0 || frozen >= position_time_;
  if (mapping_ && frozen == 0) {
    position_time_ = 0;
    return EndReplicaRound(page, 0);
  }
  // The first step of a round arrives without a page, as StartReplicaRound posts null.
  if (page == nullptr) {
    uint32_t error = 0;
    page = AcquirePage(&error).release();
    if (page == nullptr) return EndReplicaRound(nullptr, error);
  }
  if (cur_snap_ == snapshots_.end()) return EndReplicaRound(page, tracker_error::kLogMetadataCorrupt);
  // -1 means that no page is chosen. Backward, that is the journal's last page, index 2 of 3;
  // forward, it means this journal is finished and the next is needed.
  if (page_index_ == -1) {
    if (!forward && (*cur_snap_)->PageCount() != 0) {
      page_index_ = static_cast<int64_t>((*cur_snap_)->PageCount()) - 1;
    } else {
      if (const uint32_t advanced = AdvanceJournal(forward, frozen); advanced != 0) {
        return EndReplicaRound(page, advanced);
      }
      if (!forward) page_index_ = static_cast<int64_t>((*cur_snap_)->PageCount()) - 1;
    }
  }
  // Bound only now, because AdvanceJournal may have moved cur_snap_.
  JournalFile& h = **cur_snap_;
  if (!h.is_open()) return EndReplicaRound(page, tracker_error::kInvalidState);
  if (const uint32_t read = h.ReadPage(static_cast<uint64_t>(page_index_), *page); read != 0) {
    return EndReplicaRound(page, read);
  }
  if (!page->VerifyRecords()) return EndReplicaRound(page, tracker_error::kLogCorruptionDetected);
  // A page without data for this direction is passed over. Going forward, that is a page already
  // exchanged for its old data; the position time then stays unchanged.
  if ((page->header()->flags & (forward ? journal::kNewData : journal::kOldData)) != 0) {
    if (const uint32_t applied = ApplyPage(h, *page, page_index_, forward, frozen);
        applied != 0) {
      return EndReplicaRound(page, applied);
    }
    position_time_ = page->BoundaryTime();
  }
  const int64_t last = forward ? static_cast<int64_t>(h.PageCount()) - 1 : 0;
  if (page_index_ == last) {
    // A forward round ends at the newest page received; it goes on when more arrive.
    if (forward && !h.IsSealed()) return EndReplicaRound(page, 0);
    // Cleared before the move, so a backward step in the new journal starts from its last page.
    page_index_ = -1;
    if (const uint32_t advanced = AdvanceJournal(forward, frozen); advanced != 0) {
      return EndReplicaRound(page, advanced);
    }
  } else {
    page_index_ += forward ? 1 : -1;
  }
  if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, page, true);
      posted != 0) {
    return EndReplicaRound(page, posted);
  }
  return 0;
}

// busy_ is set only once the post succeeded; otherwise ReplicaUpdateStep would take a round that
// never began for a running one and return early.
uint32_t CChangedBlockTracker::StartReplicaRound() {
  if (const uint32_t posted = PostCommand(TrackerCommand::kTransferStep, 0, nullptr, true);
      posted != 0) {
    return posted;
  }
  busy_ = true;
  return 0;
}

// Starts a round unless one is running. The position is not carried over from the last round but
// read again from the journals by RecoverPosition, which borrows both pages; they go back to the
// pool whatever it returns.
uint32_t CChangedBlockTracker::ReplicaUpdateStep() {
  if (busy_) return 0;
  if (replicator_) return tracker_error::kLogStateInvalid;
  if (StorageSnapshotMode()) return 0;
  if (SnapshotJournalCount() == 0) return tracker_error::kLogNotEnoughContainers;
  const uint64_t frozen = frozen_time_;
  position_time_ = 0;
  page_index_ = -1;
  uint32_t error = 0;
  std::unique_ptr<JournalPage> q = AcquirePage(&error);
  if (!q) return error;
  std::unique_ptr<JournalPage> r = AcquirePage(&error);
  if (!r) {
    ReleasePage(std::move(q));
    return error;
  }
  const uint32_t result = RecoverPosition(*q, *r, frozen);
  ReleasePage(std::move(q));
  ReleasePage(std::move(r));
  return result;
}

// Works out from the base journal and the journal it names where the storage stands, finishes an
// interrupted exchange, and starts a round if the frozen point lies elsewhere. A result of 0 can
// therefore mean a started round or nothing to do; busy_ tells which.
uint32_t CChangedBlockTracker::RecoverPosition(JournalPage& q, JournalPage& r, uint64_t frozen) {
  JournalFile& b = *snapshots_.front();
  uint32_t error = 0;
  cur_snap_ = FindJournalBySnapshot(b.header()->seal_id, journal::kIdSize, 0, &error);
  if (cur_snap_ == snapshots_.end()) return tracker_error::kLogMetadataCorrupt;
  JournalFile& h = **cur_snap_;
  const bool first = cur_snap_ == FirstSnapshotJournal();
  // The target lies here: the storage already stands at the frozen point.
  const auto reached = [&] {
    position_time_ = frozen;
    return 0u;
  };
  if (h.PageCount() == 0) {
    position_time_ = h.header()->creation_time;
    // Nothing older than the first snapshot journal can be undone, so an earlier frozen point
    // counts as reached.
    if (frozen != 0 && frozen < position_time_ && first) return reached();
    return StartReplicaRound();
  }
  if (b.PageCount() == 0) {
    if (const uint32_t read = h.ReadPage(0, q); read != 0) return read;
    LV_ASSERT(MarkOf(q) != journal::kMixedData);
    // With no counterpart in the base, the first page's mark speaks for the whole journal: new
    // data means none of it is applied. With page time 100 and first record at 105, frozen 102
    // needs no work.
    if ((MarkOf(q) & journal::kNewData) != 0) {
      page_index_ = 0;
      if (frozen != 0 && frozen < FirstRecordTime(q) &&
          (frozen >= q.header()->page_time || first)) {
        return reached();
      }
      position_time_ = q.BoundaryTime();
      return StartReplicaRound();
    }
    if (const uint32_t read = h.ReadPage(h.PageCount() - 1, r); read != 0) return read;
    LV_ASSERT(MarkOf(q) == MarkOf(r));
    // The journal is fully applied, so its state holds from the last page's boundary until the
    // seal: with 200 and 210, frozen 205 is reached.
    if (frozen != 0 && frozen >= r.BoundaryTime() && frozen < h.header()->seal_time) {
      return reached();
    }
    position_time_ = r.BoundaryTime();
    page_index_ = -1;
    return StartReplicaRound();
  }
  // A page may have been in flight: its counterpart is the base journal's page.
  const uint32_t in_flight = b.ReadPage(b.PageCount() - 1, r);
  // ApplyPage writes the counterpart before it changes the storage, so a damaged one means its
  // page was not yet applied, and the journal's own marks are enough to find the position.
  if (in_flight == tracker_error::kLogCorruptionDetected || (in_flight == 0 && !r.VerifyRecords())) {
    return RecoverByBoundary(h, q, frozen);
  }
  if (in_flight != 0) return in_flight;
  page_index_ = SealTagOf(r);
  position_time_ = r.BoundaryTime();
  if (const uint32_t read = h.ReadPage(static_cast<uint64_t>(page_index_), q); read != 0) {
    return read;
  }
  // Replacing the page is ApplyPage's last step, so the storage already has the data and only the
  // journal needs mending.
  if (!q.VerifyRecords()) {
    // The page in flight was torn: its copy in the base journal takes its place.
    if (const uint32_t written = h.WritePage(static_cast<uint64_t>(page_index_), r);
        written != 0) {
      return written;
    }
  } else if (MarkOf(q) != MarkOf(r)) {
    // The exchange was cut short: the page is applied again and exchanged.
    const bool forward =
        ((MarkOf(q) & journal::kNewData) != 0 && MarkOf(r) == journal::kMixedData) ||
        MarkOf(r) == journal::kOldData;
    // The storage may have been changed wholly, partly or not at all; writing the same data again
    // gives the same result. The counterpart's boundary time is the limit, so stopping there is
    // expected and not an error.
    const uint32_t applied = q.ApplyToDevice(*storage_, forward, position_time_);
    if (applied != 0 && applied != tracker_error::kLogBlocksExhausted) return applied;
    if (const uint32_t written = h.WritePage(static_cast<uint64_t>(page_index_), r);
        written != 0) {
      return written;
    }
  } else if (MarkOf(r) == journal::kMixedData) {
    return StartReplicaRound();
  }
  // Old data in the counterpart means that the page was applied forward in full, so work goes on
  // behind it: after index 3 of 10 comes 4.
  if (MarkOf(r) == journal::kOldData) {
    const bool last_page = static_cast<uint64_t>(page_index_) + 1 == h.PageCount();
    if (!last_page) {
      ++page_index_;
      return StartReplicaRound();
    }
    if (h.IsSealed()) {
      const auto next = std::next(cur_snap_);
      if (frozen != 0 && frozen >= r.BoundaryTime() && next != snapshots_.end() &&
          frozen < (*next)->header()->creation_time) {
        return reached();
      }
      page_index_ = -1;
      return StartReplicaRound();
    }
    // Everything received so far is applied. Only a frozen point in the past calls for a round;
    // otherwise the next update looks again.
    if (frozen == 0 || frozen >= position_time_) return 0;
    return StartReplicaRound();
  }
  // The page was taken back in full, so the storage stands before its first record. The same page
  // index is kept, as a forward round must apply it again.
  if (MarkOf(r) == journal::kNewData) {
    if (frozen != 0 && frozen >= r.header()->page_time && frozen < FirstRecordTime(r)) {
      return reached();
    }
    return StartReplicaRound();
  }
  if (frozen != 0 && frozen < FirstNewDataTime(r)) {
    if (frozen >= r.BoundaryTime()) position_time_ = frozen;
    return 0;
  }
  return StartReplicaRound();
}

// Finds the position from the marks in h alone, when the base journal's copy cannot be used.
uint32_t CChangedBlockTracker::RecoverByBoundary(JournalFile& h, JournalPage& q,
                                                 uint64_t frozen) {
  page_index_ = 0;
  uint64_t boundary = 0;
  const uint32_t found = h.FindBoundaryPage(&page_index_, &boundary);
  // position_time_ is still the 0 set by ReplicaUpdateStep, so this round starts forward.
  if (found == tracker_error::kNotFound) return StartReplicaRound();
  if (found != 0) return found;
  position_time_ = boundary;
  if (const uint32_t read = h.ReadPage(static_cast<uint64_t>(page_index_), q); read != 0) {
    return read;
  }
  if (frozen != 0) {
    const bool inside_new = MarkOf(q) == journal::kNewData && q.header()->page_time <= frozen &&
                            frozen < FirstRecordTime(q);
    const bool inside_mixed = MarkOf(q) == journal::kMixedData && q.BoundaryTime() <= frozen &&
                              frozen < FirstNewDataTime(q);
    // No record lies between the boundary and the next new data. In a mixed page with boundary 100
    // and new data from 105, frozen 103 is the state already on the storage, so no round starts.
    if (inside_new || inside_mixed) {
      position_time_ = frozen;
      return 0;
    }
  }
  return StartReplicaRound();
}

}  // namespace duplane
