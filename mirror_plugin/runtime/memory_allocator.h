// The allocator interface of the plug-in's growable arrays and page stores, with its process-wide
// default instance (the C heap, never throwing). Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

class MemoryAllocator {
 public:
  virtual ~MemoryAllocator() = default;
  // A block of `size` bytes; null for size 0 (errno untouched) or, with errno ENOMEM, when there
  // is no memory.
  virtual void* Allocate(size_t size) = 0;
  // AllocateFilled(count * size, fill); null with ENOMEM when the product overflows.
  virtual void* AllocateArray(size_t count, size_t size, uint8_t fill) = 0;
  // A block of `size` bytes, each set to `fill`; null with ENOMEM when there is no memory.
  virtual void* AllocateFilled(size_t size, uint8_t fill) = 0;
  // Releases a block of this allocator (null is ignored).
  virtual void Free(void* block) = 0;
};

// The process-wide allocator, made on first use (safe when several threads ask at once).
MemoryAllocator& DefaultAllocator();

}  // namespace duplane
