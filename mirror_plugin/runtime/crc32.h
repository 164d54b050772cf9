// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and final XOR all
// ones), as zlib computes it. Guards the pages of the file space allocator. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

// A length that would run past the end of the address space counts as 0.
uint32_t Crc32(const void* data, size_t length);

}  // namespace duplane
