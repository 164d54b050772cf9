#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/types.h"
#include "platform/os/time.h"

// DATE: days since 1899-12-30 00:00 as a double; the fraction is the time of day. Before that
// day the whole part counts back and the fraction still counts forward from midnight, so -1.25
// is 1899-12-29 06:00 (the same moment as -1.25's mirror is not: 1.25 is 1899-12-31 06:00).
// The range is 100-01-01 to 9999-12-31 23:59:59.999. Pure functions, safe from any thread.
namespace com {

inline constexpr DATE kMinDate = -657434.0;        // 100-01-01 00:00
inline constexpr DATE kMaxDateExclusive = 2958466.0;  // 10000-01-01 00:00

// The DATE of calendar fields (day_of_week is not read); nullopt for fields out of range or a
// day outside the DATE range.
std::optional<DATE> DateFromCalendar(const os::CalendarTime& time);

// The calendar fields of a DATE, rounded to the millisecond; nullopt outside the range (and for
// NaN).
std::optional<os::CalendarTime> CalendarFromDate(DATE date);

// The English (United States) text of a DATE: "M/D/YYYY h:mm:ss AM"; the time is left out at
// midnight, the date on 1899-12-30. Empty for a DATE outside the range.
std::string DateText(DATE date);

// Reads "M/D/YYYY", "YYYY-MM-DD", either followed by a time "h:mm[:ss]" (with an optional
// AM/PM, or "T" before an ISO time), or a time alone (on 1899-12-30); nullopt otherwise.
std::optional<DATE> ParseDateText(std::string_view text);

}  // namespace com
