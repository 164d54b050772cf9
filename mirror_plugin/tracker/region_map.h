// RegionMap: for each range of device sectors written into a journal, where the newest data of
// the range lies in the journal file (byte position and length). A Btree of regions (key: first
// LBA and sector count; value: journal position and length = count x unit size) in the journal's
// mapping file, an allocator file of 1 MiB blocks. Regions never overlap: a new region replaces
// what it covers of older ones.
//
// No lock of its own: each tree operation holds the tree's lock. Results: 0 (or 1 where said),
// -1 with errno.
#pragma once

#include <cstdint>
#include <string>

#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/tracker/btree.h"
#include "mirror_plugin/tracker/file_allocator.h"

namespace duplane {

inline constexpr uint32_t kMappingBlockSize = 1048576;
inline constexpr char kMappingFileExtension[] = "lvcbm";

struct Region {
  uint64_t first_lba;
  uint64_t sector_count;
  uint64_t position;  // byte offset of the data in the journal file
  uint64_t length;    // bytes: sector_count x unit size
  friend bool operator==(const Region&, const Region&) = default;
};
static_assert(sizeof(Region) == sizeof(LeafEntry));

struct WantedRange {
  uint64_t first_lba;
  uint64_t sector_count;
};

class RegionMap {
 public:
  RegionMap() = default;
  ~RegionMap() { Close(); }
  RegionMap(const RegionMap&) = delete;
  RegionMap& operator=(const RegionMap&) = delete;

  // Opens the mapping file at host path `path` (with `create`, a new empty map; otherwise the
  // tree at `root_position`) for device sectors of `unit_size` bytes. EINVAL for an empty path
  // or a unit size of 0; the allocator's or the tree's error, the map left closed.
  int Open(const std::string& path, uint64_t unit_size, bool create, int64_t root_position);
  // Drops what was not flushed and closes the file: 0.
  int Close();
  // Maps sectors [first_lba, first_lba + sector_count) to `position` in the journal: 0, or 1
  // when the tree changed shape (the root position may have moved).
  int Insert(uint64_t first_lba, uint64_t sector_count, uint64_t position, uint64_t length);
  // Fills `found` with the parts of the map that cover the ranges of `wanted`, each clipped to
  // its range, and leaves in `wanted` only the parts the map does not cover (in LBA order).
  int Find(GrowableArray<WantedRange>& wanted, GrowableArray<Region>& found);
  int Flush() { return tree_.Flush(); }
  int64_t RootPosition() { return tree_.RootOffset(); }
  // Deletes the mapping file and closes the map.
  int DeleteFile();

  bool is_open() const { return unit_size_ != 0; }
  uint64_t unit_size() const { return unit_size_; }

 private:
  int Overlapping(uint64_t first_lba, uint64_t sector_count, GrowableArray<Region>& out);

  uint64_t unit_size_ = 0;
  Btree tree_;
  FileAllocator allocator_;
};

// The mapping file's path of a journal: its path up to and including the last ".", then
// "lvcbm".
std::string MappingPathOf(const std::string& journal_path);

}  // namespace duplane
