#pragma once

// Pauses and time in microseconds, on the process's current clock (platform/os clock.h), so a
// test that installs a manual clock moves every pause on by hand.

#include <cstdint>

namespace cimple {

struct Time {
  static constexpr uint64_t USEC = 1;
  static constexpr uint64_t MSEC = 1000;
  static constexpr uint64_t SEC = 1000 * 1000;

  // Blocks the calling thread for `microseconds`, rounded up to whole milliseconds.
  static void sleep(uint64_t microseconds);
  // Microseconds of the current clock's monotonic count.
  static uint64_t now();
};

}  // namespace cimple
