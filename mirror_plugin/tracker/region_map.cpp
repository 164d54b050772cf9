/*
 * Keeps a map from device sector ranges to journal byte positions in which no two regions overlap.
 * An insert takes out the older regions it touches and puts back their parts outside it; a lookup
 * cuts the wanted ranges at the regions it meets. Both start from the same overlap query on the
 * tree, whose blocks the allocator supplies. A unit size of 0 marks the map as closed, so it is
 * set last on opening.
 */
#include "mirror_plugin/tracker/region_map.h"

#include <cerrno>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

std::string MappingPathOf(const std::string& journal_path) {
  const size_t dot = journal_path.find_last_of('.');
  const size_t slash = journal_path.find_last_of("/\\");
  // A dot counts only after the last slash: "a.b/log" becomes "a.b/log.lvcbm", "a.b/log.dat"
  // becomes "a.b/log.lvcbm".
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? journal_path + "."
                               : journal_path.substr(0, dot + 1);
  return stem + kMappingFileExtension;
}

int RegionMap::Open(const std::string& path, uint64_t unit_size, bool create,
                    int64_t root_position) {
  if (path.empty() || unit_size == 0) return FailWith(errno_value::kInvalid);
  Close();
  if (allocator_.Open(path, kMappingBlockSize, nullptr, 0, create) != 0) return -1;
  const int opened = create ? tree_.Create(kMappingTreeDegree, &allocator_)
                            : tree_.Open(&allocator_, root_position);
  if (opened != 0) {
    // Kept before Close, which may change errno.
    const int error = errno;
    Close();
    return FailWith(error);
  }
  unit_size_ = unit_size;
  return 0;
}

int RegionMap::Close() {
  tree_.Close();
  allocator_.Close();
  unit_size_ = 0;
  return 0;
}

int RegionMap::DeleteFile() {
  tree_.Close();
  const int result = allocator_.DeleteBackingFile();
  Close();
  return result;
}

// Appends whole, unclipped regions and does not clear `out`: Find gathers the results of several
// ranges in one array.
int RegionMap::Overlapping(uint64_t first_lba, uint64_t sector_count, GrowableArray<Region>& out) {
  GrowableArray<LeafEntry> entries;
  if (tree_.Query({first_lba, sector_count}, entries) != 0) return -1;
  for (const LeafEntry& e : entries) {
    if (!out.Append(Region{e.first_lba, e.sector_count, e.value0, e.value1})) return -1;
  }
  return 0;
}

int RegionMap::Insert(uint64_t first_lba, uint64_t sector_count, uint64_t position,
                      uint64_t length) {
  if (unit_size_ == 0) return FailWith(errno_value::kFault);
  GrowableArray<Region> old;
  if (Overlapping(first_lba, sector_count, old) != 0) return -1;
  int result = 0;
  for (const Region& region : old) {
    const int removed = tree_.Remove({region.first_lba, region.sector_count});
    if (removed < 0) return -1;
    // Each step yields 0 or 1, so a 1 from any removal or insertion survives to the result.
    result |= removed;
  }
  const uint64_t end = first_lba + sector_count;
  GrowableArray<Region> kept;
  const Region added{first_lba, sector_count, position, length};
  bool placed = false;
  // Example with 512-byte units: sectors 110 to 119 written into a region of 50 sectors from 100
  // at position 0 leave 10 sectors at position 0 and 30 sectors from 120 at position 10240 (cut =
  // 20).
  for (const Region& x : old) {
    const uint64_t x_end = x.first_lba + x.sector_count;
    if (x.first_lba < first_lba) {
      const uint64_t count = first_lba - x.first_lba;
      if (!kept.Append(Region{x.first_lba, count, x.position, count * unit_size_})) return -1;
    }
    if (x_end > end) {
      if (!placed && !kept.Append(added)) return -1;
      placed = true;
      const uint64_t cut = end - x.first_lba;
      if (!kept.Append(Region{end, x_end - end, x.position + cut * unit_size_,
                              (x_end - end) * unit_size_})) {
        return -1;
      }
    }
  }
  // Nothing old reached past the new region's end, or nothing overlapped at all.
  if (!placed && !kept.Append(added)) return -1;
  for (const Region& region : kept) {
    const int inserted =
        tree_.Insert({region.first_lba, region.sector_count}, region.position, region.length);
    if (inserted < 0) return -1;
    result |= inserted;
  }
  return result;
}

int RegionMap::Find(GrowableArray<WantedRange>& wanted, GrowableArray<Region>& found) {
  found.Clear();
  if (unit_size_ == 0) return FailWith(errno_value::kFault);
  // Wanted 0 to 99 with regions 20 to 49 and 60 to 119 finds 20 to 49 and 60 to 99, and leaves 0
  // to 19 and 50 to 59 wanted.
  for (size_t i = 0; i < wanted.size();) {
    const size_t first_found = found.size();
    if (Overlapping(wanted[i].first_lba, wanted[i].sector_count, found) != 0) return -1;
    for (size_t k = first_found; k < found.size(); ++k) {
      Region& g = found[k];
      WantedRange& w = wanted[i];
      if (g.first_lba > w.first_lba) {
        const WantedRange gap{w.first_lba, g.first_lba - w.first_lba};
        if (!wanted.Insert(i, gap)) return FailWith(errno_value::kNoMemory);
        ++i;
        // The gap now sits at the old index, so the remainder must be fetched again one further
        // on.
        WantedRange& rest = wanted[i];
        rest.sector_count -= gap.sector_count;
        rest.first_lba = g.first_lba;
      } else {
        const uint64_t d = w.first_lba - g.first_lba;
        g.first_lba = w.first_lba;
        g.sector_count -= d;
        g.position += d * unit_size_;
        g.length -= d * unit_size_;
      }
      WantedRange& current = wanted[i];
      if (g.sector_count > current.sector_count) {
        g.sector_count = current.sector_count;
        g.length = g.sector_count * unit_size_;
      }
      current.sector_count -= g.sector_count;
      current.first_lba = g.first_lba + g.sector_count;
    }
    if (wanted[i].sector_count == 0) {
      // The next range slides into this index, so `i` stays.
      wanted.Remove(i);
    } else {
      ++i;
    }
  }
  return 0;
}

}  // namespace duplane
