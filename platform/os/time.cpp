/*
 * UtcTime counts 100 ns units from 1970, while a FILETIME counts the same units from 1601, so
 * converting between them is a shift by kUnixEpochUnits. Whole seconds and milliseconds are
 * rounded down on both sides of 1970. Calendar fields pass through ValidDate before any
 * arithmetic; UTC calendars are then computed with std::chrono, and local ones go through the C
 * library and its zone rules.
 */
#include "platform/os/time.h"

#include <cerrno>
#include <ctime>

namespace os {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Calendar fields are accepted for the years a FILETIME count can name.
constexpr int kFirstYear = 1601;
// The last year accepted in full; the largest count ends partway through 30828.
constexpr int kLastYear = 30827;

// Signed, because it is negated and subtracted from smaller counts below.
constexpr int64_t kUnixEpochUnits = static_cast<int64_t>(kUnixEpochAsFileTime);

// The calendar date of `calendar` when every field is within its range.
std::optional<std::chrono::year_month_day> ValidDate(const CalendarTime& calendar) {
  // The ranges are checked before the chrono types are built, since those hold unspecified values
  // when given numbers too large for them.
  if (calendar.year < kFirstYear || calendar.year > kLastYear) return std::nullopt;
  if (calendar.month < 1 || calendar.month > 12 || calendar.day < 1 || calendar.day > 31) {
    return std::nullopt;
  }
  if (calendar.hour < 0 || calendar.hour > 23 || calendar.minute < 0 || calendar.minute > 59 ||
      calendar.second < 0 || calendar.second > 59 || calendar.milliseconds < 0 ||
      calendar.milliseconds > 999) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{calendar.year},
                                         std::chrono::month{static_cast<unsigned>(calendar.month)},
                                         std::chrono::day{static_cast<unsigned>(calendar.day)}};
  // Catches days that the month lacks, such as 31 April or 29 February 2023.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<uint64_t> ToFileTime(UtcTime time) {
  const int64_t units = time.time_since_epoch().count();
  if (units < -kUnixEpochUnits) return std::nullopt;
  return static_cast<uint64_t>(units + kUnixEpochUnits);
}

std::optional<UtcTime> FromFileTime(uint64_t file_time) {
  if (file_time > kMaxFileTime) return std::nullopt;
  // Counts before 1970 become negative: FILETIME 0 gives -116444736000000000 units.
  return UtcTime{FileTimeUnits{static_cast<int64_t>(file_time) - kUnixEpochUnits}};
}

int64_t ToUnixSeconds(UtcTime time) {
  // A duration_cast would round toward zero and put half a second before 1970 in second 0 instead
  // of -1.
  return floor<seconds>(time).time_since_epoch().count();
}

UtcTime FromUnixSeconds(int64_t unix_seconds) {
  // The seconds are multiplied by 10000000 here, so the argument must be small enough for the
  // product to fit in 64 bits.
  return UtcTime{seconds{unix_seconds}};
}

int64_t ToUnixMilliseconds(UtcTime time) {
  return floor<milliseconds>(time).time_since_epoch().count();
}

int64_t UnixSecondsFromFileTime(uint64_t file_time) {
  if (file_time >= kUnixEpochAsFileTime) {
    return static_cast<int64_t>((file_time - kUnixEpochAsFileTime) / kFileTimeUnitsPerSecond);
  }
  // Before 1970: round down like ToUnixSeconds, so a count between two seconds gives the earlier.
  const uint64_t before = kUnixEpochAsFileTime - file_time;
  // Rounding the distance up rounds the negative result down: distances of 1 and of 10000000 units
  // both give -1, and 10000001 gives -2.
  return -static_cast<int64_t>((before + kFileTimeUnitsPerSecond - 1) / kFileTimeUnitsPerSecond);
}

std::optional<uint64_t> FileTimeFromUnixSeconds(int64_t unix_seconds) {
  constexpr int64_t kLastSecond =
      static_cast<int64_t>((kMaxFileTime - kUnixEpochAsFileTime) / kFileTimeUnitsPerSecond);
  if (unix_seconds > kLastSecond) return std::nullopt;
  // The division is exact, so -11644473600, the start of 1601, is still accepted.
  if (unix_seconds < -kUnixEpochUnits / static_cast<int64_t>(kFileTimeUnitsPerSecond)) {
    return std::nullopt;
  }
  // Both limits have to be checked first, because they keep the multiplication in FromUnixSeconds
  // from overflowing.
  return ToFileTime(FromUnixSeconds(unix_seconds));
}

CalendarTime ToUtcCalendar(UtcTime time) {
  // Rounding down keeps the time since midnight from being negative: one unit before 1970 becomes
  // 31 December 1969, 23:59:59.999.
  const auto day = floor<days>(time);
  const std::chrono::year_month_day date{day};
  const auto since_midnight = time - day;
  const auto hour = floor<hours>(since_midnight);
  const auto minute = floor<minutes>(since_midnight - hour);
  const auto second = floor<seconds>(since_midnight - hour - minute);
  const auto millisecond = floor<milliseconds>(since_midnight - hour - minute - second);
  CalendarTime calendar;
  calendar.year = static_cast<int>(date.year());
  calendar.month = static_cast<int>(static_cast<unsigned>(date.month()));
  // c_encoding counts from Sunday as 0, the same numbering as tm_wday in ToLocalCalendar.
  calendar.day_of_week = static_cast<int>(std::chrono::weekday{day}.c_encoding());
  calendar.day = static_cast<int>(static_cast<unsigned>(date.day()));
  calendar.hour = static_cast<int>(hour.count());
  calendar.minute = static_cast<int>(minute.count());
  calendar.second = static_cast<int>(second.count());
  calendar.milliseconds = static_cast<int>(millisecond.count());
  return calendar;
}

std::optional<CalendarTime> ToLocalCalendar(UtcTime time) {
  const auto whole_seconds = floor<seconds>(time);
  const std::time_t unix_time = static_cast<std::time_t>(whole_seconds.time_since_epoch().count());
  std::tm local{};
  // The call fails when the year does not fit into tm_year.
  if (localtime_r(&unix_time, &local) == nullptr) return std::nullopt;
  CalendarTime calendar;
  calendar.year = local.tm_year + 1900;
  calendar.month = local.tm_mon + 1;
  calendar.day_of_week = local.tm_wday;
  calendar.day = local.tm_mday;
  calendar.hour = local.tm_hour;
  calendar.minute = local.tm_min;
  calendar.second = local.tm_sec;
  // std::tm has no fraction of a second, so the milliseconds come from the UTC time; a zone's
  // offset is whole seconds and leaves them unchanged.
  calendar.milliseconds = static_cast<int>(floor<milliseconds>(time - whole_seconds).count());
  return calendar;
}

std::optional<UtcTime> FromUtcCalendar(const CalendarTime& calendar) {
  const auto date = ValidDate(calendar);
  if (!date) return std::nullopt;
  // The day of the week plays no part, so a wrong one is ignored.
  return UtcTime{std::chrono::sys_days{*date}} + hours{calendar.hour} + minutes{calendar.minute} +
         seconds{calendar.second} + milliseconds{calendar.milliseconds};
}

std::optional<UtcTime> FromLocalCalendar(const CalendarTime& calendar) {
  // mktime would quietly turn 31 April into 1 May, so fields out of range have to be refused
  // beforehand.
  if (!ValidDate(calendar)) return std::nullopt;
  std::tm local{};
  local.tm_year = calendar.year - 1900;
  local.tm_mon = calendar.month - 1;
  local.tm_mday = calendar.day;
  local.tm_hour = calendar.hour;
  local.tm_min = calendar.minute;
  local.tm_sec = calendar.second;
  local.tm_isdst = -1;  // let the zone's rules decide whether daylight saving time applies
  // A successful call need not reset errno, and a value left from earlier would make second -1
  // look like a failure.
  errno = 0;
  const std::time_t unix_time = std::mktime(&local);
  // -1 is also one second before 1970; only errno tells a failure apart.
  if (unix_time == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return FromUnixSeconds(static_cast<int64_t>(unix_time)) + milliseconds{calendar.milliseconds};
}

}  // namespace os
