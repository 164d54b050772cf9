/*
 * Matches, orders and merges snapshot records without changing the lists passed in. Two measures
 * of equality are in use: the searches for the same snapshot compare the whole descriptor, while
 * the merge goes by creation time alone. The searches return iterators into the caller's list,
 * valid only while that list stays unchanged.
 */
#include "mirror_plugin/core/snapshot_descriptors.h"

#include <algorithm>
#include <cstring>

namespace duplane {
namespace {

template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N]) {
  // Stops at the first terminator or after N bytes, so leftover bytes behind a terminator do not
  // count and an unterminated field is not overrun.
  return std::strncmp(a, b, N) == 0;
}

}  // namespace

uint64_t SnapshotCreationTime(const SnapshotInformation& record) {
  // The field may arrive from a partner without its terminator: only its own bytes are read.
  uint64_t value = 0;
  for (char c : record.creation_time) {
    // The first byte that is no digit, the terminator included, ends the number: "12x4" gives 12,
    // and "007" equals "7".
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

bool IsSameSnapshotDescriptor(const SnapshotInformation& a, const SnapshotInformation& b) {
  return a.type == b.type && a.sync_id == b.sync_id &&
         SnapshotCreationTime(a) == SnapshotCreationTime(b) && SameText(a.name, b.name) &&
         SameText(a.description, b.description);
}

bool SnapshotCreationTimeLess(const SnapshotInformation& a, const SnapshotInformation& b) {
  return SnapshotCreationTime(a) < SnapshotCreationTime(b);
}

bool SnapshotSyncIdLess(const SnapshotInformation& a, const SnapshotInformation& b) {
  return a.sync_id < b.sync_id;
}

SnapshotList::const_iterator FindSameSnapshot(const SnapshotList& list,
                                              const SnapshotInformation& record) {
  return std::find_if(list.begin(), list.end(), [&](const SnapshotInformation& item) {
    return IsSameSnapshotDescriptor(item, record);
  });
}

SnapshotList::const_iterator FindSameSnapshotInAny(const SnapshotList& list,
                                                   const SnapshotList& others) {
  return std::find_if(list.begin(), list.end(), [&](const SnapshotInformation& item) {
    return FindSameSnapshot(others, item) != others.end();
  });
}

SnapshotList MergeSnapshotLists(const SnapshotList& first, const SnapshotList& second) {
  SnapshotList merged;
  merged.reserve(first.size() + second.size());
  // Both inputs must already be sorted by creation time. Times 5, 9 merged with 5, 7 give 5, 7, 9,
  // the 5 coming from `first` even if the names differ.
  std::set_union(first.begin(), first.end(), second.begin(), second.end(),
                 std::back_inserter(merged), SnapshotCreationTimeLess);
  return merged;
}

SnapshotList FilterUserSnapshots(const SnapshotList& list) {
  SnapshotList users;
  std::copy_if(list.begin(), list.end(), std::back_inserter(users),
               [](const SnapshotInformation& item) { return IsUserSnapshotType(item.type); });
  return users;
}

std::vector<TrackerSnapshotEntry>::const_iterator FindTrackerSnapshot(
    const std::vector<TrackerSnapshotEntry>& entries, const SnapshotInformation& record) {
  return std::find_if(entries.begin(), entries.end(), [&](const TrackerSnapshotEntry& entry) {
    return entry.sync_id == record.sync_id;
  });
}

}  // namespace duplane
