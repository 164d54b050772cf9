#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/number_text.h"

// The texts of the performance graph's scale and legend. Any thread.

// The units a size text is written in.
enum PerformanceSizeUnit : int { kUnitNotChosen = -1, kUnitKilobytes = 0, kUnitMegabytes = 1, kUnitGigabytes = 2 };

// `value` bytes in the unit `unit` (chosen here when it is kUnitNotChosen: megabytes below
// 1000 MB, else gigabytes, so that the calls that share `unit` write one label set or one legend
// row in the unit of the first), rounded to hundredths; below 10 with two decimals, else with
// none, the decimal point written as `separator` ("," when it is empty). With `appendUnit` a
// blank and "KB", "MB" or "GB" follow.
std::string FormatPerformanceSize(int64_t value, int& unit, bool appendUnit,
                                  const std::string& separator = GetDecimalSeparator());

// "KB", "MB" or "GB" for a chosen unit; empty for kUnitNotChosen.
std::string PerformanceUnitText(int unit);

// The period of a picture: both Unix times in local time as "dd.mm.yyyy hh:mm:ss" joined by
// " - "; "Invalid interval" when either is 0.
std::string FormatPerformancePeriod(int64_t start, int64_t end);
