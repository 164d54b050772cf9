// The tracker's write side: each write becomes a record of the current page; full or aged pages
// go to the tracker thread, which appends them to the newest journal (entering their records
// into its region map on a mapping replica, or writing them into a storage that keeps
// snapshots of its own). The page pool and the flush slots bound the memory and the pages that
// wait for their write.
#include <cerrno>
#include <mutex>
#include <string>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/service_events.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr uint32_t kPoolLimit = 16;

}  // namespace

std::unique_ptr<JournalPage> CChangedBlockTracker::AcquirePage(uint32_t* error) {
  std::unique_ptr<JournalPage> candidate;
  // A writer may hold the lock while it waits for a flush slot that only the tracker thread
  // gives back: the thread takes a pooled page only when the lock is free.
  std::unique_lock hold(lock_, std::defer_lock);
  if (OnTrackerThread() ? hold.try_lock() : (hold.lock(), true)) {
    while (!pool_.empty()) {
      std::unique_ptr<JournalPage> page = std::move(pool_.back());
      pool_.pop_back();
      if (page->Reformat(last_write_time_, kTrackerPageSize, journal::kTrackerFlags) == 0) {
        *error = 0;
        return page;
      }
      candidate = std::move(page);
    }
    hold.unlock();
  }
  auto page = std::make_unique<JournalPage>();
  *error = page->Create(last_write_time_, kTrackerPageSize, journal::kTrackerFlags);
  if (*error != 0) return nullptr;
  return page;
}

void CChangedBlockTracker::ReleasePage(std::unique_ptr<JournalPage> page) {
  if (!page || !lock_.TryEnter()) return;
  if (pool_.size() < kPoolLimit) pool_.push_back(std::move(page));
  lock_.Leave();
}

uint32_t CChangedBlockTracker::RecordWrite(uint64_t first_lba, uint32_t sector_count,
                                           const void* data, uint32_t length, uint64_t time,
                                           bool may_wait) {
  if (state() != TrackerState::kTracking) return tracker_error::kLogStateInvalid;
  // A write larger than a page's data area can never be recorded.
  if (length > kTrackerPageSize - journal::DescriptorTableSpace(kTrackerPageSize)) {
    return tracker_error::kInvalidParameter;
  }
  std::lock_guard hold(lock_);
  if (state() != TrackerState::kTracking) return tracker_error::kLogStateInvalid;
  if (time == 0) time = Now();
  for (;;) {
    if (!current_) {
      uint32_t error = 0;
      current_ = AcquirePage(&error);
      if (!current_) return error;
    }
    const uint32_t appended = current_->AppendRecord(first_lba, sector_count, data, length,
                                                     journal::kTrackerFlags, time, false);
    if (appended == 0) {
      last_write_time_ = time;
      return 0;
    }
    if (appended != tracker_error::kInsufficientBuffer) return appended;
    if (current_->RecordCount() <= 0) {
      LV_ASSERT(!"current_->empty()");
      return tracker_error::kInvalidParameter;
    }
    if (const uint32_t flushed = FlushCurrentPage(true, may_wait); flushed != 0) return flushed;
  }
}

uint32_t CChangedBlockTracker::FlushCurrentPage(bool asynchronous, bool may_wait) {
  std::lock_guard hold(lock_);
  if (!current_ || current_->RecordCount() <= 0) return 0;
  if (OnTrackerThread()) {
    // The thread gives the slots back itself: it must not wait for one. The page waits for the
    // next expiry instead.
    if (os::WaitForOne(flush_slots_, 0) != os::kWaitObject0) return 0;
  } else if (may_wait) {
    os::WaitForOne(flush_slots_, os::kInfinite);
  } else if (os::WaitForOne(flush_slots_, 0) != os::kWaitObject0) {
    // Waiting here would hold a thread that every device's storage completes on, and with it
    // the writers behind this one's lock: the page goes beyond the slots, in its turn, and the
    // gate stops further writes until the thread wrote it.
    std::lock_guard overdraft(overdraft_lock_);
    if (overdrawn_++ == 0) {
      room_.Reset();
      LogAlways("%s: the journal's %u pages in waiting are taken; the device's writes wait for the tracker.",
                device_name_.c_str(), kTrackerFlushSlots);
    }
  }
  JournalPage* page = current_.release();
  const uint32_t posted = PostCommand(TrackerCommand::kFlushPage, 0, page, asynchronous);
  // Every other result comes from the thread, which gave the slot back and took the page.
  if (posted == tracker_error::kLogStateInvalid) {
    ReturnFlushSlot();
    ReleasePage(std::unique_ptr<JournalPage>(page));
  }
  return posted;
}

void CChangedBlockTracker::ReturnFlushSlot() {
  {
    std::lock_guard overdraft(overdraft_lock_);
    if (overdrawn_ > 0) {
      if (--overdrawn_ == 0) room_.Set();
      return;
    }
  }
  flush_slots_.Release();
}

void CChangedBlockTracker::WaitForRoom() {
  if (OnTrackerThread()) return;
  os::WaitForOne(room_, os::kInfinite);
}

void CChangedBlockTracker::AgeCurrentPage(uint64_t expiry) {
  if (!lock_.TryEnter()) return;
  if (!current_) {
    pool_.clear();
  } else if (current_->appending()) {
    const int64_t records = current_->RecordCount();
    if (records > 0) {
      const uint64_t newest = current_->descriptor(static_cast<uint32_t>(records - 1))->record_time;
      if (expiry >= newest + times_.page_age_seconds) FlushCurrentPage(true);
    } else {
      std::unique_ptr<JournalPage> empty = std::move(current_);
      lock_.Leave();
      ReleasePage(std::move(empty));
      return;
    }
  }
  lock_.Leave();
}

uint32_t CChangedBlockTracker::AddPageMetadata(const uint8_t* image, size_t length,
                                               uint32_t page_size) {
  // The replicator's page holds its own clients' writes, not yet in a journal: a partner's page
  // must never take its place.
  std::lock_guard hold(lock_);
  if (replicator_) return tracker_error::kLogStateInvalid;
  // A suspended replica would drop the page at its flush, while its replicator counts it
  // delivered and goes on: refused, the page is sent again once the replica tracks.
  if (state() != TrackerState::kTracking) return tracker_error::kLogStateInvalid;
  // The page's buffer is the partner's to size: never more than a page of this tracker's.
  if (page_size > kTrackerPageSize) return tracker_error::kInvalidParameter;
  if (!current_) {
    uint32_t error = 0;
    current_ = AcquirePage(&error);
    if (!current_) return error;
  }
  return current_->LoadHeaderImage(image, length, page_size);
}

uint32_t CChangedBlockTracker::AddPagePayload(const void* data, size_t length,
                                              uint32_t page_offset) {
  std::lock_guard hold(lock_);
  if (replicator_) return tracker_error::kLogStateInvalid;
  if (!current_) return tracker_error::kLogContainerStateInvalid;
  return current_->WriteRaw(data, length, page_offset);
}

uint32_t CChangedBlockTracker::FlushPageCommand(JournalPage* page) {
  if (page == nullptr) return tracker_error::kInvalidParameter;
  std::unique_ptr<JournalPage> owned(page);
  uint32_t result = 0;
  const TrackerState current = state();
  // A page handed over while the tracker ran is written also when it stops: the last writes
  // reach the journal on close.
  if (current != TrackerState::kTracking && current != TrackerState::kStopping) {
    // The replicator's own writes need no journal once it stopped recording (its replica is
    // copied whole); a replica's page is its replicator's, which must learn it was not taken.
    result = replicator_ ? 0 : tracker_error::kLogStateInvalid;
  } else if (StorageSnapshotMode()) {
    result = page->ApplyToDevice(*storage_, true, 0);
    if (result == 0) {
      CountingCriticalSectionGuard header(&header_->lock());
      // The count starts again at each storage snapshot, which removes it.
      HeaderNodeRef pages = Replication().GetOrAddChild("pages");
      if (pages.empty() || pages.SetInt64(pages.GetInt64() + 1) != 0) {
        result = tracker_error::kLogMetadataFlushFailed;
      }
    }
  } else if (SnapshotJournalCount() == 0 || snapshots_.back()->IsSealed()) {
    result = tracker_error::kLogArchiveNotInProgress;
  } else if (replicator_ || !mapping_) {
    result = snapshots_.back()->AppendPage(*page);
  } else {
    result = AppendToMappedJournal(*page);
  }
  if (replicator_ && result != 0) SuspendForFullCopy(result);
  ReturnFlushSlot();
  ReleasePage(std::move(owned));
  return result;
}

uint32_t CChangedBlockTracker::AppendToMappedJournal(JournalPage& page) {
  JournalFile& journal = *snapshots_.back();
  uint32_t remembered = 0;
  const int64_t records = page.RecordCount();
  for (int64_t i = 0; i < records; ++i) {
    const journal::RecordDescriptor& record = *page.descriptor(static_cast<uint32_t>(i));
    const int inserted = journal.region_map().Insert(
        record.first_lba, record.sector_count, journal.logical_size() + record.data_offset,
        record.data_length);
    if (inserted < 0) {
      remembered = tracker_error::kLogMetadataInconsistent;
    } else if (inserted == 1) {
      HeaderNodeRef entry = JournalEntry(journal.path());
      if (entry.empty()) {
        remembered = tracker_error::kLogContainerReadFailed;
      } else if (entry.GetOrAddChild("entry_point").SetInt64(journal.region_map().RootPosition()) !=
                 0) {
        // A root position that is not saved would lose the map at the next start.
        remembered = tracker_error::kLogMetadataFlushFailed;
      }
    }
  }
  if (remembered != 0) return remembered;
  if (journal.region_map().Flush() != 0) return tracker_error::kLogMetadataFlushFailed;
  return journal.AppendPage(page);
}

void CChangedBlockTracker::ReportFailure(uint32_t error) {
  const std::string text = os::ErrorText(static_cast<os::ErrorCode>(error));
  const char* texts[] = {device_name_.c_str(), text.c_str()};
  ReportServiceEvent(event_callback_, event_context_, kEventTrackerFailure, texts);
}

}  // namespace duplane
