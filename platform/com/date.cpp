#include "platform/com/date.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace com {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Days from 1970-01-01 back to 1899-12-30.
constexpr std::int64_t kDateEpochToUnix = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<DATE> DateFromCalendar(const os::CalendarTime& t) {
  if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59 || t.milliseconds < 0 || t.milliseconds > 999) {
    return std::nullopt;
  }
  const std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month),
                                          static_cast<unsigned>(t.day)) + kDateEpochToUnix;
  const std::int64_t ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
  const double fraction = static_cast<double>(ms) / kMillisecondsPerDay;
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<os::CalendarTime> CalendarFromDate(DATE date) {
  if (!(date >= kMinDate && date < kMaxDateExclusive)) return std::nullopt;
  const double whole = std::trunc(date);
  std::int64_t days = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(date - whole) * kMillisecondsPerDay);
  if (ms >= kMillisecondsPerDay) {  // rounded up to the next midnight
    ms -= kMillisecondsPerDay;
    ++days;
  }
  os::CalendarTime t;
  CivilFromDays(days - kDateEpochToUnix, &t.year, &t.month, &t.day);
  if (t.year > 9999) return std::nullopt;
  t.day_of_week = static_cast<int>(((days % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  t.milliseconds = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}

std::string DateText(DATE date) {
  const std::optional<os::CalendarTime> t = CalendarFromDate(date);
  if (!t) return {};
  char buffer[64];
  std::string text;
  const bool has_date = !(t->year == 1899 && t->month == 12 && t->day == 30);
  const bool has_time = t->hour != 0 || t->minute != 0 || t->second != 0;
  if (has_date || !has_time) {
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d", t->month, t->day, t->year);
    text = buffer;
  }
  if (has_time) {
    const int hour12 = t->hour % 12 == 0 ? 12 : t->hour % 12;
    std::snprintf(buffer, sizeof buffer, "%s%d:%02d:%02d %s", text.empty() ? "" : " ", hour12,
                  t->minute, t->second, t->hour < 12 ? "AM" : "PM");
    text += buffer;
  }
  return text;
}

namespace {

// A cursor over the text of a date.
struct Reader {
  std::string_view text;
  std::size_t at = 0;

  void SkipSpaces() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  bool Done() {
    SkipSpaces();
    return at == text.size();
  }
  bool Take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::optional<int> Number(std::size_t max_digits) {
    std::size_t digits = 0;
    int value = 0;
    while (at < text.size() && digits < max_digits && std::isdigit(static_cast<unsigned char>(text[at]))) {
      value = value * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }
  bool TakeWord(std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    at += word.size();
    return true;
  }
};

// Reads "h:mm[:ss] [AM|PM]" into `t`.
bool ReadTime(Reader& r, os::CalendarTime& t) {
  const auto hour = r.Number(2);
  if (!hour || !r.Take(':')) return false;
  const auto minute = r.Number(2);
  if (!minute) return false;
  std::optional<int> second = 0;
  if (r.Take(':') && !(second = r.Number(2))) return false;
  t.hour = *hour;
  t.minute = *minute;
  t.second = *second;
  r.SkipSpaces();
  const bool am = r.TakeWord("AM");
  const bool pm = !am && r.TakeWord("PM");
  if (am || pm) {
    if (t.hour < 1 || t.hour > 12) return false;
    t.hour = t.hour % 12 + (pm ? 12 : 0);
  }
  return true;
}

}  // namespace

std::optional<DATE> ParseDateText(std::string_view text) {
  Reader r{text};
  r.SkipSpaces();
  os::CalendarTime t{1899, 12, 0, 30, 0, 0, 0, 0};
  const std::size_t start = r.at;
  const auto first = r.Number(4);
  if (!first) return std::nullopt;
  if (r.Take('/')) {
    const auto day = r.Number(2);
    if (!day || !r.Take('/')) return std::nullopt;
    const auto year = r.Number(4);
    if (!year) return std::nullopt;
    t.month = *first;
    t.day = *day;
    t.year = *year;
    r.SkipSpaces();
    if (!r.Done() && !ReadTime(r, t)) return std::nullopt;
  } else if (r.Take('-')) {
    const auto month = r.Number(2);
    if (!month || !r.Take('-')) return std::nullopt;
    const auto day = r.Number(2);
    if (!day) return std::nullopt;
    t.year = *first;
    t.month = *month;
    t.day = *day;
    if (r.Take('T') || (r.SkipSpaces(), !r.Done())) {
      if (!ReadTime(r, t)) return std::nullopt;
    }
  } else {
    r.at = start;
    if (!ReadTime(r, t)) return std::nullopt;
  }
  if (!r.Done()) return std::nullopt;
  return DateFromCalendar(t);
}

}  // namespace com
