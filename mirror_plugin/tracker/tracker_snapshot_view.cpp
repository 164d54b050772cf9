// The point-in-time view a mapping replica presents: each sector from the newest journal of the
// mounted view that holds it, through the journals' region maps, and from the storage when none
// does.
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/region_map.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {

// Works newest to oldest: `wanted` starts as the whole request, each journal's region map takes
// out the ranges it can serve, and the storage fills what is left. Served only on a mapping
// replica that is frozen; a failure can leave the buffer partly filled.
uint32_t CChangedBlockTracker::ReadSnapshotView(uint64_t first_lba, uint32_t sector_count,
                                                void* buffer) {
  if (replicator_ || !mapping_ || !IsFrozen()) return tracker_error::kLogStateInvalid;
  const uint64_t sector_size = header_->GetStorageByLun(0, true).GetGeometry().sector_size;
  auto* bytes = static_cast<uint8_t*>(buffer);
  GrowableArray<WantedRange> wanted;
  if (!wanted.Append({first_lba, sector_count})) return tracker_error::kOutOfMemory;
  const auto first = FirstSnapshotJournal();
  // Starting one past `mounted_` lets the decrement at the top visit the mounted journal first.
  // The order matters: an older journal asked earlier would supply data that a newer one has since
  // replaced.
  for (auto j = std::next(mounted_); j != first && wanted.size() != 0;) {
    --j;
    GrowableArray<Region> found;
    if ((*j)->region_map().Find(wanted, found) != 0) return tracker_error::kLogReadContextInvalid;
    for (const Region& region : found) {
      LV_ASSERT(region.length == region.sector_count * sector_size);
      // Regions land by their distance from the request's start: with 512-byte sectors, a request
      // at sector 100 and a region at 104 give byte offset 2048.
      if ((*j)->ReadAt(region.position, bytes + (region.first_lba - first_lba) * sector_size,
                       region.length) != 0) {
        return tracker_error::kLogContainerReadFailed;
      }
    }
  }
  // These ranges are in no journal visited, so the storage still holds their data for this view.
  for (const WantedRange& range : wanted) {
    uint8_t status = 0;
    uint8_t sense[18] = {};
    if (storage_->Transfer(range.first_lba, static_cast<uint32_t>(range.sector_count),
                           static_cast<uint32_t>(sector_size),
                           bytes + (range.first_lba - first_lba) * sector_size,
                           static_cast<uint32_t>(range.sector_count * sector_size), &status, sense,
                           false) != 0 ||
        status != 0) {
      return tracker_error::kLogContainerReadFailed;
    }
  }
  return 0;
}

}  // namespace duplane
