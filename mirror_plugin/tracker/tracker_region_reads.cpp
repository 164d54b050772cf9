// What a replica that keeps region maps presents to its clients: each sector from the newest
// journal of its view that holds it, found through the journals' region maps, and from the
// storage when none does. Its journals are never applied to the storage while no frozen point is
// set, so the storage alone would show the data of the replica's first copy.
#include <iterator>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/region_map.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {

struct CChangedBlockTracker::RegionRead {
  uint64_t first_lba;
  uint32_t sector_count;
  uint8_t* buffer;
  size_t length;
};

namespace {

// Whether the ranges still wanted lie inside the read: a damaged map could leave others.
bool WithinRange(const GrowableArray<WantedRange>& wanted, uint64_t first_lba, uint64_t end_lba) {
  for (const WantedRange& range : wanted) {
    if (range.first_lba < first_lba || range.first_lba > end_lba ||
        range.sector_count > end_lba - range.first_lba) {
      return false;
    }
  }
  return true;
}

}  // namespace

uint32_t CChangedBlockTracker::ReadRegion(uint64_t first_lba, uint32_t sector_count, void* buffer,
                                          size_t length) {
  const RegionRead read{first_lba, sector_count, static_cast<uint8_t*>(buffer), length};
  return PostCommand(TrackerCommand::kReadRegion, 0, const_cast<RegionRead*>(&read), false);
}

uint32_t CChangedBlockTracker::ReadRegionCommand(const RegionRead& read) {
  if (replicator_ || !mapping_ || storage_ == nullptr || StorageSnapshotMode()) {
    return tracker_error::kLogStateInvalid;
  }
  uint64_t sector_size = 0;
  JournalList::iterator view_end = snapshots_.end();
  {
    // Mount moves the mounted journal on its caller's thread, under the header's lock; the list
    // itself changes on this thread alone.
    CountingCriticalSectionGuard header(&header_->lock());
    sector_size = header_->GetStorageByLun(0, true).GetGeometry().sector_size;
    if (mounted_ != snapshots_.end()) view_end = std::next(mounted_);
  }
  if (sector_size == 0) return tracker_error::kLogReadContextInvalid;
  if (read.sector_count > read.length / sector_size) return tracker_error::kInsufficientBuffer;
  const uint64_t end_lba = read.first_lba + read.sector_count;
  if (end_lba < read.first_lba) return tracker_error::kInvalidParameter;
  GrowableArray<WantedRange> wanted;
  if (!wanted.Append({read.first_lba, read.sector_count})) return tracker_error::kOutOfMemory;
  const auto first = FirstSnapshotJournal();
  for (auto j = view_end; j != first && wanted.size() != 0;) {
    --j;
    JournalFile& journal = **j;
    GrowableArray<Region> found;
    if (journal.region_map().Find(wanted, found) != 0 || !WithinRange(wanted, read.first_lba, end_lba)) {
      return tracker_error::kLogReadContextInvalid;
    }
    for (const Region& region : found) {
      // A map is the journal's own file, read back from disk: what it names must lie inside the
      // range asked for and inside the journal's pages, or it would read past the buffer.
      const bool inside = region.first_lba >= read.first_lba && region.first_lba < end_lba &&
                          region.sector_count != 0 &&
                          region.sector_count <= end_lba - region.first_lba &&
                          region.length == region.sector_count * sector_size &&
                          region.position >= journal::kHeaderAreaSize &&
                          region.position <= journal.logical_size() &&
                          region.length <= journal.logical_size() - region.position;
      if (!inside) {
        LogAlways("CChangedBlockTracker::ReadRegion: the region map of '%s' names %llu sectors "
                  "from %llu at %llu (%llu bytes), outside its journal; it cannot be read.",
                  journal.path().c_str(), static_cast<unsigned long long>(region.sector_count),
                  static_cast<unsigned long long>(region.first_lba),
                  static_cast<unsigned long long>(region.position),
                  static_cast<unsigned long long>(region.length));
        return tracker_error::kLogReadContextInvalid;
      }
      if (journal.ReadAt(region.position, read.buffer + (region.first_lba - read.first_lba) * sector_size,
                         region.length) != 0) {
        return tracker_error::kLogContainerReadFailed;
      }
    }
  }
  for (const WantedRange& range : wanted) {
    uint8_t status = 0;
    uint8_t sense[18] = {};
    if (storage_->Transfer(range.first_lba, static_cast<uint32_t>(range.sector_count),
                           static_cast<uint32_t>(sector_size),
                           read.buffer + (range.first_lba - read.first_lba) * sector_size,
                           static_cast<uint32_t>(range.sector_count * sector_size), &status, sense,
                           false) != 0 ||
        status != 0) {
      return tracker_error::kLogContainerReadFailed;
    }
  }
  return 0;
}

}  // namespace duplane
