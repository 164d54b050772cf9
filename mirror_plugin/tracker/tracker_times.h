// How the changed-block tracker paces itself: the period of its timer, whose every expiry ages
// the open page, starts the next shipping or update round and checks the replicator's warnings,
// and how long the open page waits after its newest write before it goes to its journal. The
// module's settings may change both; a replica's writes reach it about one page age and one
// period after they were made.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t kTrackerTimerPeriodMilliseconds = 20000;
inline constexpr uint32_t kTrackerPageAgeSeconds = 20;

struct TrackerTimes {
  uint32_t timer_period_ms = kTrackerTimerPeriodMilliseconds;
  uint32_t page_age_seconds = kTrackerPageAgeSeconds;  // counted in the records' whole seconds
};

}  // namespace duplane
