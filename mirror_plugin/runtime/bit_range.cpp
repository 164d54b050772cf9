#include "mirror_plugin/runtime/bit_range.h"

#include <cstring>

namespace duplane {

void FillBitRange(uint8_t* bitmap, uint64_t first, uint64_t count, int value) {
  if (count == 0) return;
  const uint64_t last = first + count - 1;
  const uint64_t first_byte = first / 8;
  const uint64_t last_byte = last / 8;
  const uint8_t head_mask = static_cast<uint8_t>(0xFF << (first % 8));
  const uint8_t tail_mask = static_cast<uint8_t>(0xFF >> (7 - last % 8));
  auto apply = [&](uint64_t index, uint8_t mask) {
    bitmap[index] = value != 0 ? bitmap[index] | mask : bitmap[index] & ~mask;
  };
  if (first_byte == last_byte) {
    apply(first_byte, head_mask & tail_mask);
    return;
  }
  apply(first_byte, head_mask);
  if (last_byte > first_byte + 1) {
    std::memset(bitmap + first_byte + 1, value != 0 ? 0xFF : 0x00, last_byte - first_byte - 1);
  }
  apply(last_byte, tail_mask);
}

}  // namespace duplane
