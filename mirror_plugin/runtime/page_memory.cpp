/*
 * Hands out zeroed heap memory in whole aligned pages.
 */
#include "mirror_plugin/runtime/page_memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {

uint8_t* AllocatePageMemory(size_t size) {
  // 5000 bytes become 8192, for example.
  const size_t rounded = (size + kMemoryPageSize - 1) / kMemoryPageSize * kMemoryPageSize;
  // Size 0 rounds to 0 and is refused; a size so near SIZE_MAX that the addition wraps also comes
  // out as 0.
  void* memory =
      rounded == 0 || rounded < size ? nullptr : std::aligned_alloc(kMemoryPageSize, rounded);
  if (memory == nullptr) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  std::memset(memory, 0, rounded);
  return static_cast<uint8_t*>(memory);
}

void FreePageMemory(void* memory) { std::free(memory); }

}  // namespace duplane
