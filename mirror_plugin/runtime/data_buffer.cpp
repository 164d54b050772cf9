#include "mirror_plugin/runtime/data_buffer.h"

#include <cstdlib>

namespace duplane {
namespace {

constexpr uint32_t kLeastAlignment = 16;

}  // namespace

bool DataBuffer::Allocate(uint32_t length, uint32_t alignment_mask) {
  const uint64_t rounded = (uint64_t{length} + 3) & ~uint64_t{3};
  if (rounded > UINT32_MAX) {
    Free();
    return false;
  }
  uint32_t alignment = 0;
  if (alignment_mask != 0) {
    alignment = alignment_mask + 1 < kLeastAlignment ? kLeastAlignment : alignment_mask + 1;
  }
  if (capacity_ < rounded || data_ == nullptr) {
    Free();
    void* block = nullptr;
    if (alignment != 0) {
      // aligned_alloc wants a size that is a multiple of the alignment.
      const uint64_t padded = (rounded + alignment - 1) / alignment * alignment;
      block = std::aligned_alloc(alignment, padded == 0 ? alignment : padded);
    } else {
      block = std::malloc(rounded == 0 ? 1 : rounded);
    }
    if (block == nullptr) return false;
    data_ = static_cast<uint8_t*>(block);
    capacity_ = static_cast<uint32_t>(rounded);
  }
  offset_ = 0;
  size_ = static_cast<uint32_t>(rounded);
  alignment_ = alignment;
  return true;
}

void DataBuffer::Free() {
  std::free(data_);  // both allocators' blocks go back through free
  data_ = nullptr;
  capacity_ = offset_ = size_ = alignment_ = 0;
}

}  // namespace duplane
