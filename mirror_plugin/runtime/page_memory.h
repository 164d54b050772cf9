// Page-aligned, zero-filled memory for blocks that go to files a whole block at a time. Safe from
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr size_t kMemoryPageSize = 4096;

// `size` bytes (rounded up to whole pages) at a page boundary, zeroed; null with errno ENOMEM.
uint8_t* AllocatePageMemory(size_t size);
// Releases memory of AllocatePageMemory (null is ignored).
void FreePageMemory(void* memory);

}  // namespace duplane
