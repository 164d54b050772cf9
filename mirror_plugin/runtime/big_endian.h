// The big-endian numbers of SCSI command blocks and of the answers to them.
#pragma once

#include <cstdint>

namespace duplane {

// The `bytes` bytes at `at` as one big-endian number.
inline uint64_t BigEndian(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

// Writes the low `bytes` bytes of `value` at `at`, the most significant first.
inline void PutBigEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace duplane
