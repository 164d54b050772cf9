#pragma once

#include <cstdint>
#include <string>

#include "platform/os/time.h"

// A duration split into calendar-like units as the console shows it: a "year" is twelve months
// of 31 days (372 days, 32,140,800 s), a "month" 31 days (2,678,400 s).
struct DurationParts {
  uint64_t years = 0;
  uint32_t months = 0;
  uint32_t days = 0;
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
};

// Splits a number of seconds into whole years, months, days, hours, minutes and seconds, each of
// what is left by the larger units.
DurationParts SplitDuration(uint64_t seconds);

// `time` in the local calendar of the operating-system layer's time zone, or in the UTC calendar
// when the local zone cannot show it. Never fails.
os::CalendarTime LocalCalendarOf(os::UtcTime time);

// The local time of `secondsSince1970` as "Y-MM-DD hh:mm:ss" (year unpadded, every other part two
// digits), as LocalCalendarOf shows it. Never throws.
std::string FormatLocalDateTime(int64_t secondsSince1970);
