// The UNMAP parameter list as the device writes it for the UNMAPs it sends itself (the pieces
// of a partner's UNMAP that later writes left, a gone partner's zeros passed on): an 8-byte
// header (UNMAP DATA LENGTH, BLOCK DESCRIPTOR DATA LENGTH), then block descriptors of 16 bytes
// (the first block, 8 bytes, and the count, 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/filters/write_order.h"
#include "mirror_plugin/runtime/big_endian.h"

namespace duplane {

inline constexpr uint32_t kUnmapHeaderBytes = 8;
inline constexpr uint32_t kUnmapDescriptorBytes = 16;

// The bytes of a list of `count` descriptors.
constexpr uint32_t UnmapListBytes(size_t count) {
  return kUnmapHeaderBytes + static_cast<uint32_t>(count) * kUnmapDescriptorBytes;
}

// Writes `count` descriptors of `ranges` into `list` (UnmapListBytes(count) long), with its
// header.
inline void PutUnmapList(uint8_t* list, const WriteOrder::Range* ranges, size_t count) {
  const uint32_t descriptor_bytes = static_cast<uint32_t>(count * kUnmapDescriptorBytes);
  PutBigEndian(list, kUnmapHeaderBytes - 2 + descriptor_bytes, 2);
  PutBigEndian(list + 2, descriptor_bytes, 2);
  PutBigEndian(list + 4, 0, 4);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* descriptor = list + kUnmapHeaderBytes + i * kUnmapDescriptorBytes;
    PutBigEndian(descriptor, ranges[i].first, 8);
    PutBigEndian(descriptor + 8, ranges[i].blocks, 4);
    PutBigEndian(descriptor + 12, 0, 4);
  }
}

}  // namespace duplane
