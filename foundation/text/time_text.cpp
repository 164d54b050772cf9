#include "foundation/text/time_text.h"

#include <cstdio>
#include <optional>

namespace {
constexpr uint64_t kSecondsPerMinute = 60;
constexpr uint64_t kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr uint64_t kSecondsPerDay = 24 * kSecondsPerHour;
constexpr uint64_t kSecondsPerMonth = 31 * kSecondsPerDay;
constexpr uint64_t kSecondsPerYear = 12 * kSecondsPerMonth;
}  // namespace

DurationParts SplitDuration(uint64_t seconds) {
  DurationParts parts;
  parts.years = seconds / kSecondsPerYear;
  seconds %= kSecondsPerYear;
  parts.months = static_cast<uint32_t>(seconds / kSecondsPerMonth);
  seconds %= kSecondsPerMonth;
  parts.days = static_cast<uint32_t>(seconds / kSecondsPerDay);
  seconds %= kSecondsPerDay;
  parts.hours = static_cast<uint32_t>(seconds / kSecondsPerHour);
  seconds %= kSecondsPerHour;
  parts.minutes = static_cast<uint32_t>(seconds / kSecondsPerMinute);
  parts.seconds = static_cast<uint32_t>(seconds % kSecondsPerMinute);
  return parts;
}

os::CalendarTime LocalCalendarOf(os::UtcTime time) {
  const std::optional<os::CalendarTime> local = os::ToLocalCalendar(time);
  return local ? *local : os::ToUtcCalendar(time);
}

std::string FormatLocalDateTime(int64_t secondsSince1970) {
  const os::CalendarTime shown = LocalCalendarOf(os::FromUnixSeconds(secondsSince1970));
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", shown.year, shown.month,
                shown.day, shown.hour, shown.minute, shown.second);
  return text;
}
