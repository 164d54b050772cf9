// A set of page numbers of one map, one bit a page: which pages of a snapshot's map name a saved
// record, so that a difference of saved chunks visits only those (the map's other pages say only
// which chunks held data). Its memory is a bit per 1,024 chunks of the image (2 KiB a TiB).
//
// Used under its owner's lock.
#pragma once

#include <cstdint>
#include <vector>

namespace image_device {

class PageSet {
 public:
  static constexpr uint64_t kNone = UINT64_MAX;

  // Empty, for pages 0 to `pages` - 1.
  void Reset(uint64_t pages);
  // A page past the last is left out.
  void Add(uint64_t page);
  // The first page from `page` on in the set; kNone when there is none.
  uint64_t NextFrom(uint64_t page) const;

 private:
  std::vector<uint64_t> words_;
  uint64_t pages_ = 0;
};

}  // namespace image_device
