/*
 * Converts between a stored microsecond count and the fixed 25-character text. A point in time is
 * kept in UTC with its offset beside it, so set subtracts the offset from the written local time
 * and ascii adds it back before printing. An interval shares the clock digits but has a day count
 * in place of the calendar date, and the character at index 21 tells the two forms apart.
 */
#include "platform/cim/framework/datetime.h"

#include <chrono>
#include <cstdio>

#include "platform/os/clock.h"

namespace cimple {
namespace {

constexpr int64_t kUsecPerSecond = 1'000'000;
constexpr int64_t kUsecPerDay = 86'400 * kUsecPerSecond;
constexpr size_t kTextLength = 25;

// Reads `count` decimal digits at `text[at]`; false on any other character.
bool digits(std::string_view text, size_t at, size_t count, int64_t* out) {
  // There is no bounds check here; set fixes the text length before its first call.
  int64_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = value;
  return true;
}

}  // namespace

Datetime Datetime::now() {
  auto since_epoch = os::UtcNow().time_since_epoch();
  auto usec = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
  return timestamp(usec, 0);
}

Datetime Datetime::interval(uint64_t microseconds) {
  Datetime d;
  d.interval_ = true;
  d.usec_ = static_cast<int64_t>(microseconds);
  return d;
}

Datetime Datetime::timestamp(int64_t microseconds_since_1970, int offset_minutes) {
  Datetime d;
  d.interval_ = false;
  d.usec_ = microseconds_since_1970;
  d.offset_minutes_ = offset_minutes;
  return d;
}

bool Datetime::set(std::string_view text) {
  if (text == "0") {
    *this = Datetime();
    return true;
  }
  // Each check in this function comes before the assignment to *this, so a rejected text leaves
  // the old value intact.
  if (text.size() != kTextLength || text[14] != '.') return false;
  int64_t micro, hour, minute, second;
  if (!digits(text, 15, 6, &micro) || !digits(text, 8, 2, &hour) ||
      !digits(text, 10, 2, &minute) || !digits(text, 12, 2, &second)) {
    return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  // For example, 01:02:03.000004 gives 3723 seconds, hence 3,723,000,004 microseconds.
  int64_t clock_usec = ((hour * 60 + minute) * 60 + second) * kUsecPerSecond + micro;
  if (text[21] == ':') {
    int64_t days, zero;
    // Eight digits of days cannot overflow: 99,999,999 days are about 8.64e18 microseconds, below
    // the int64_t limit of about 9.22e18.
    if (!digits(text, 0, 8, &days) || !digits(text, 22, 3, &zero) || zero != 0) return false;
    *this = interval(static_cast<uint64_t>(days * kUsecPerDay + clock_usec));
    return true;
  }
  if (text[21] != '+' && text[21] != '-') return false;
  int64_t year, month, day, offset;
  if (!digits(text, 0, 4, &year) || !digits(text, 4, 2, &month) || !digits(text, 6, 2, &day) ||
      !digits(text, 22, 3, &offset)) {
    return false;
  }
  using namespace std::chrono;
  year_month_day date{std::chrono::year(static_cast<int>(year)),
                      std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  // The digits alone would admit a date such as 30 February, so the calendar check must precede
  // the conversion to a day count.
  if (!date.ok()) return false;
  int offset_minutes = static_cast<int>(text[21] == '-' ? -offset : offset);
  // This is still local time. With "+060", a written 12:00 is stored as 11:00 UTC.
  int64_t local_usec = sys_days(date).time_since_epoch().count() * kUsecPerDay + clock_usec;
  // The text shows local time at the offset; the value is kept in UTC.
  *this = timestamp(local_usec - offset_minutes * 60 * kUsecPerSecond, offset_minutes);
  return true;
}

std::string Datetime::ascii() const {
  char text[64];
  if (interval_) {
    int64_t days = usec_ / kUsecPerDay;
    int64_t rest = usec_ % kUsecPerDay;
    std::snprintf(text, sizeof text, "%08lld%02lld%02lld%02lld.%06lld:000",
                  static_cast<long long>(days % 100000000),
                  static_cast<long long>(rest / (3600 * kUsecPerSecond)),
                  static_cast<long long>(rest / (60 * kUsecPerSecond) % 60),
                  static_cast<long long>(rest / kUsecPerSecond % 60),
                  static_cast<long long>(rest % kUsecPerSecond));
    return text;
  }
  using namespace std::chrono;
  int64_t local = usec_ + offset_minutes_ * 60 * kUsecPerSecond;
  // Rounds toward minus infinity, because plain division would leave a negative time of day before
  // 1970. For local = -1 the day is -1 and rest is 86,399,999,999, which prints as 23:59:59.999999
  // on 1969-12-31.
  int64_t day_count = local >= 0 ? local / kUsecPerDay : -((-local + kUsecPerDay - 1) / kUsecPerDay);
  int64_t rest = local - day_count * kUsecPerDay;
  year_month_day date{sys_days(days(day_count))};
  // The sign is printed as its own character, so the three digits need the magnitude.
  int offset = offset_minutes_ < 0 ? -offset_minutes_ : offset_minutes_;
  std::snprintf(text, sizeof text, "%04d%02u%02u%02lld%02lld%02lld.%06lld%c%03d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<long long>(rest / (3600 * kUsecPerSecond)),
                static_cast<long long>(rest / (60 * kUsecPerSecond) % 60),
                static_cast<long long>(rest / kUsecPerSecond % 60),
                static_cast<long long>(rest % kUsecPerSecond), offset_minutes_ < 0 ? '-' : '+',
                offset % 1000);
  return text;
}

}  // namespace cimple
