/*
 * Turns byte counts and Unix times into display text and keeps no state of its own: a unit picked
 * by one size call lives in the caller's variable, which later calls read back.
 */
#include "console/pages/server/performance/performance_size_text.h"

#include <cmath>
#include <cstdio>

#include "platform/os/time.h"

std::string PerformanceUnitText(int unit) {
  switch (unit) {
    case kUnitKilobytes: return "KB";
    case kUnitMegabytes: return "MB";
    case kUnitGigabytes: return "GB";
    default: return {};
  }
}

std::string FormatPerformanceSize(int64_t value, int& unit, bool appendUnit, const std::string& separator) {
  if (unit == kUnitNotChosen) {
    unit = static_cast<double>(value) / 1024.0 / 1024.0 < 1000.0 ? kUnitMegabytes : kUnitGigabytes;
  }
  // The unit numbers start at 0 for KB, hence the added 1: MB is 1 and divides by 1024 squared.
  const double divisor = std::pow(1024.0, unit + 1);
  const double number = std::round(static_cast<double>(value) / divisor * 100.0) / 100.0;
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.3f", number);
  std::string text(buffer);
  // Three decimals are always printed, so under six characters means one leading digit: "1.500"
  // loses one character and becomes "1.50", "123.000" loses four and becomes "123". The longer
  // form is cut, not rounded: 23.99 shows as "23".
  text.erase(text.size() < 6 ? text.size() - 1 : text.size() - 4);
  std::string shown;
  for (const char c : text) {
    if (c == '.') {
      shown += separator.empty() ? std::string(",") : separator;
    } else {
      shown.push_back(c);
    }
  }
  if (appendUnit) shown.append(" ").append(PerformanceUnitText(unit));
  return shown;
}

std::string FormatPerformancePeriod(int64_t start, int64_t end) {
  if (start == 0 || end == 0) return "Invalid interval";
  auto text = [](int64_t seconds) {
    const auto local = os::ToLocalCalendar(os::FromUnixSeconds(seconds));
    // A time that cannot be converted leaves its side of the dash empty.
    if (!local) return std::string();
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%02d.%02d.%04d %02d:%02d:%02d", local->day, local->month, local->year,
                  local->hour, local->minute, local->second);
    return std::string(buffer);
  };
  return text(start) + " - " + text(end);
}
