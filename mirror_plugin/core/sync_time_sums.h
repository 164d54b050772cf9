// The time figures of the synchronisation's clearing pass from the 32-bit millisecond tick count,
// which wraps after some 49 days. Pure functions.
#pragma once

#include <cstdint>

#include "mirror_plugin/runtime/tick_span.h"

namespace duplane {

// The seconds since `start` (0: no pass runs, 0 seconds).
inline uint32_t ClearSyncElapsedSeconds(uint32_t start, uint32_t now) {
  if (start == 0) return 0;
  return TicksBetween(start, now) / 1000;
}

// The seconds the pass still needs at the pace it has kept: 0 until it has a start, units to
// clear and units processed, and when it has processed more than it had to clear.
inline uint32_t ClearSyncEstimatedSeconds(uint32_t start, uint32_t now, uint64_t to_clear,
                                          uint64_t processed) {
  if (start == 0 || to_clear == 0 || processed == 0 || to_clear < processed) return 0;
  const int64_t remaining = static_cast<int64_t>(to_clear - processed);
  const int64_t seconds = remaining * ClearSyncElapsedSeconds(start, now) /
                          static_cast<int64_t>(processed);
  return static_cast<uint32_t>(seconds);
}

}  // namespace duplane
