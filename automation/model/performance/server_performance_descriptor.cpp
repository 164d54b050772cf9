#include "automation/model/performance/server_performance_descriptor.h"

#include "platform/com/date.h"
#include "platform/os/time.h"

namespace lumivanex {
namespace {

// The Unix seconds of 0100-01-01 and of 10000-01-01, UTC: the automation dates' range, a day
// wider on each side for the time zones. Stamps outside it have no date (and would overflow the
// clock's units).
constexpr int64_t kEarliestDated = -59011459200 - 86400;
constexpr int64_t kLatestDated = 253402300800 + 86400;

}  // namespace

DATE ServerPerformanceDescriptor::GetDateTime() const {
  if (timeStamp_ < kEarliestDated || timeStamp_ > kLatestDated) return 0;
  const std::optional<os::CalendarTime> local = os::ToLocalCalendar(os::FromUnixSeconds(timeStamp_));
  if (!local) return 0;
  os::CalendarTime whole = *local;
  whole.milliseconds = 0;
  return com::DateFromCalendar(whole).value_or(0);
}

}  // namespace lumivanex
