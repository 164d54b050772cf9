// Setting or clearing a run of bits in a bitmap numbered from bit 0 of byte 0 upwards (least
// significant bit first). Pure; the caller owns the bitmap.
#pragma once

#include <cstdint>

namespace duplane {

// Sets (value 1) or clears (value 0) bits first to first + count - 1; the other bits of the
// first and last bytes keep their values.
void FillBitRange(uint8_t* bitmap, uint64_t first, uint64_t count, int value);

}  // namespace duplane
