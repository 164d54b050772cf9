/*
 * Backs the MemoryAllocator interface with the C heap; the array and filled forms both end in
 * Allocate, so size 0 and lack of memory are handled in one place.
 */
#include "mirror_plugin/runtime/memory_allocator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

class HeapAllocator final : public MemoryAllocator {
 public:
  void* Allocate(size_t size) override {
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (block == nullptr) errno = errno_value::kNoMemory;
    return block;
  }

  void* AllocateArray(size_t count, size_t size, uint8_t fill) override {
    // Dividing tests the product without overflowing it. A size of 0 skips the division and ends
    // as null from Allocate, with errno untouched.
    if (size != 0 && count > SIZE_MAX / size) {
      errno = errno_value::kNoMemory;
      return nullptr;
    }
    return AllocateFilled(count * size, fill);
  }

  void* AllocateFilled(size_t size, uint8_t fill) override {
    void* block = Allocate(size);
    if (block != nullptr) std::memset(block, fill, size);
    return block;
  }

  void Free(void* block) override { std::free(block); }
};

}  // namespace

MemoryAllocator& DefaultAllocator() {
  static HeapAllocator allocator;
  return allocator;
}

}  // namespace duplane
