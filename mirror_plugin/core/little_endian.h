// The little-endian numbers of the partner commands' parameters and replies.
#pragma once

#include <cstdint>

namespace duplane {

// The `bytes` bytes at `at` as one little-endian number.
inline uint64_t LittleEndian(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Writes the low `bytes` bytes of `value` at `at`, the least significant first.
inline void PutLittleEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace duplane
