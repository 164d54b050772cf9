// Comparisons, searches and merges over snapshot records (task_objects.h) that the device's
// snapshot lists, its partners' lists and the change tracker's entries are matched with. Pure
// functions, safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "mirror_plugin/core/task_objects.h"

namespace duplane {

// One snapshot entry of the change tracker's list, matched with records by sync id.
struct TrackerSnapshotEntry {
  uint32_t sync_id = 0;
};

// The creation time of a record as a number (its decimal text; 0 when it holds none).
uint64_t SnapshotCreationTime(const SnapshotInformation& record);

// The same snapshot: equal kinds, sync ids, creation times as numbers, names and descriptions
// (the internal id, which each node's storage gives, is not compared).
bool IsSameSnapshotDescriptor(const SnapshotInformation& a, const SnapshotInformation& b);
// Orders by creation time, unsigned 64-bit.
bool SnapshotCreationTimeLess(const SnapshotInformation& a, const SnapshotInformation& b);
// Orders by sync id, unsigned 32-bit.
bool SnapshotSyncIdLess(const SnapshotInformation& a, const SnapshotInformation& b);

using SnapshotList = std::vector<SnapshotInformation>;

// The first record of `list` that is the same snapshot as `record`, or list.end().
SnapshotList::const_iterator FindSameSnapshot(const SnapshotList& list,
                                              const SnapshotInformation& record);
// The first record of `list` that is the same snapshot as any record of `others`, or end().
SnapshotList::const_iterator FindSameSnapshotInAny(const SnapshotList& list,
                                                   const SnapshotList& others);
// Both lists ordered by creation time, merged in that order; a record of `second` is taken only
// when no record of `first` has its creation time.
SnapshotList MergeSnapshotLists(const SnapshotList& first, const SnapshotList& second);
// The user snapshots (kinds 1 and 16) of `list`, in order.
SnapshotList FilterUserSnapshots(const SnapshotList& list);
// The first tracker entry whose sync id is the record's, or entries.end().
std::vector<TrackerSnapshotEntry>::const_iterator FindTrackerSnapshot(
    const std::vector<TrackerSnapshotEntry>& entries, const SnapshotInformation& record);

}  // namespace duplane
