#pragma once

#include <cstdint>

namespace os {

// Milliseconds between two readings of the 32-bit tick, which wraps to 0 after 2^32 - 1.
// When `now` is below `last` the tick has wrapped and the result is 0xFFFFFFFF - last + now,
// the rule every interval check of the suite is written against (one millisecond short of the
// modular difference, which callers rely on staying the same everywhere).
uint32_t TickElapsed(uint32_t last, uint32_t now);

}  // namespace os
