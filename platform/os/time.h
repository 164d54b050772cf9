#pragma once

// Points in UTC time and their other forms: the FILETIME count (100-nanosecond intervals since
// 1601-01-01 00:00:00 UTC) that travels in replies and files, seconds since 1970, and the
// broken-down calendar time in UTC or in the local time zone. All functions are pure (the local
// forms read the process's time zone) and safe to call from any thread.

#include <chrono>
#include <cstdint>
#include <optional>

namespace os {

// One FILETIME unit: 100 nanoseconds.
using FileTimeUnits = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// A point in UTC time with the FILETIME resolution; its range (about 29,000 years either side of
// 1970) holds every FILETIME count up to 0x7FFFFFFFFFFFFFFF.
using UtcTime = std::chrono::time_point<std::chrono::system_clock, FileTimeUnits>;

// The FILETIME count of 1970-01-01 00:00:00 UTC, and the count's units per second.
inline constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
inline constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000ULL;

// The largest FILETIME count that names a time; larger counts are refused.
inline constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// A calendar time broken into its fields, in UTC or local time as the producer says.
struct CalendarTime {
  int year = 1601;        // full year, e.g. 2026
  int month = 1;          // 1 = January .. 12
  int day_of_week = 1;    // 0 = Sunday .. 6 = Saturday; ignored when converting back
  int day = 1;            // day of the month, 1 .. 31
  int hour = 0;           // 0 .. 23
  int minute = 0;         // 0 .. 59
  int second = 0;         // 0 .. 59
  int milliseconds = 0;   // 0 .. 999

  bool operator==(const CalendarTime&) const = default;
};

// The FILETIME count of `time`; nullopt before 1601-01-01 00:00:00 UTC. Sub-unit parts cannot
// occur (UtcTime has the FILETIME resolution).
std::optional<uint64_t> ToFileTime(UtcTime time);

// The time named by a FILETIME count; nullopt above kMaxFileTime.
std::optional<UtcTime> FromFileTime(uint64_t file_time);

// Whole seconds since 1970-01-01 00:00:00 UTC, rounded down (negative before 1970).
int64_t ToUnixSeconds(UtcTime time);
UtcTime FromUnixSeconds(int64_t seconds);

// Whole milliseconds since 1970-01-01 00:00:00 UTC, rounded down.
int64_t ToUnixMilliseconds(UtcTime time);

// Seconds since 1970 of a FILETIME count: (file_time - kUnixEpochAsFileTime) / 10,000,000,
// negative for counts before 1970. The FILETIME count of whole Unix seconds is the inverse;
// nullopt for seconds before 1601.
int64_t UnixSecondsFromFileTime(uint64_t file_time);
std::optional<uint64_t> FileTimeFromUnixSeconds(int64_t seconds);

// `time` broken down in UTC (proleptic Gregorian calendar), milliseconds rounded down.
CalendarTime ToUtcCalendar(UtcTime time);

// `time` broken down in the process's local time zone; nullopt when the C library cannot
// represent it.
std::optional<CalendarTime> ToLocalCalendar(UtcTime time);

// The time named by UTC calendar fields; nullopt when a field is out of its range (month 13,
// 31 April, hour 24, ...). day_of_week is not read.
std::optional<UtcTime> FromUtcCalendar(const CalendarTime& calendar);

// The time named by local calendar fields, with the time zone's rules (daylight saving time as
// in force on that date); nullopt for fields out of range or a time the C library cannot
// convert.
std::optional<UtcTime> FromLocalCalendar(const CalendarTime& calendar);

}  // namespace os
