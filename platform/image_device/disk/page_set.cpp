/*
 * Keeps the set as 64-bit words, so a search skips 64 absent pages at a time.
 */
#include "platform/image_device/disk/page_set.h"

#include <bit>

namespace image_device {

void PageSet::Reset(uint64_t pages) {
  pages_ = pages;
  words_.assign((pages + 63) / 64, 0);
}

void PageSet::Add(uint64_t page) {
  if (page < pages_) words_[page / 64] |= uint64_t{1} << (page % 64);
}

uint64_t PageSet::NextFrom(uint64_t page) const {
  if (page >= pages_) return kNone;
  uint64_t word = page / 64;
  // Hides members below the start: from page 70, bits 0 to 5 of word 1 are cleared.
  uint64_t bits = words_[word] & (~uint64_t{0} << (page % 64));
  while (bits == 0) {
    if (++word == words_.size()) return kNone;
    bits = words_[word];
  }
  return word * 64 + static_cast<uint64_t>(std::countr_zero(bits));
}

}  // namespace image_device
