// The milliseconds between two readings of the 32-bit tick counter, across its wrap.
#pragma once

#include <cstdint>

namespace duplane {

// `now` before `start` means the counter wrapped in between.
inline uint32_t TicksBetween(uint32_t start, uint32_t now) {
  return start > now ? 0xFFFFFFFFu - start + now : now - start;
}

}  // namespace duplane
