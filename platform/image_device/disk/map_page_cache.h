// The pages of the snapshots' map files that are held in memory: one cache for the process,
// bounded in bytes by a setting, whatever the size of the images and the number of their
// snapshots. The page used least recently goes first, written back first when it was changed;
// a page whose write-back fails stays (over the budget) rather than lose what it holds.
//
// Pages are named by their owner (a map file, which must call Forget before it closes) and
// their number. Every call copies in or out under the cache's own lock, so a page may go at any
// time between calls; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace image_device {

class MapPageCache {
 public:
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kDefaultBudget = size_t{32} << 20;
  static constexpr size_t kLeastBudget = 16 * kPageBytes;

  MapPageCache() = default;
  MapPageCache(const MapPageCache&) = delete;
  MapPageCache& operator=(const MapPageCache&) = delete;

  // The process's cache, the one every snapshot store uses.
  static MapPageCache& Shared();

  // At most `bytes` of pages from now on (at least kLeastBudget); pages over it go at once.
  void SetBudget(size_t bytes);
  size_t budget() const;
  size_t held_bytes() const;

  // Copies `size` bytes at `offset` within page `page` of `file` (read from the file on first
  // use, a hole or the part past the file's end as zeros) out or in. The range must lie within
  // one page.
  os::ErrorCode Read(const os::File& file, uint64_t page, size_t offset, void* out, size_t size);
  os::ErrorCode Write(const os::File& file, uint64_t page, size_t offset, const void* data,
                      size_t size);
  // Writes the changed pages of `file` to it (they stay held).
  os::ErrorCode WriteBack(const os::File& file);
  // Writes the changed pages of `file` back, then drops all its pages: the first failed write's
  // error, the pages dropped all the same.
  os::ErrorCode Forget(const os::File& file);

 private:
  using Key = std::pair<const os::File*, uint64_t>;
  struct Page {
    std::vector<uint8_t> bytes;
    std::list<Key>::iterator use;
  };

  // The page, read in when not held; under lock_.
  os::ErrorCode Fetch(const os::File& file, uint64_t page, Page** found);
  // Writes a changed page back; under lock_.
  os::ErrorCode Store(const Key& key, const Page& page);
  // Drops the least recently used pages while over the budget; under lock_.
  void Trim();

  mutable std::mutex lock_;
  size_t budget_ = kDefaultBudget;
  std::map<Key, Page> pages_;
  std::list<Key> uses_;  // most recent first
  std::set<Key> dirty_;  // the pages changed since they were read or written back
};

}  // namespace image_device
