/*
 * The tests pin the conversions between FILETIME counts, Unix time and calendar fields to known
 * values, in both directions where the ranges allow it. A table of reference instants drives the
 * main round trip, and further tests probe the rounding before 1970, the ends of the count's range
 * and calendar fields that must be refused. The local time tests run under a fixture that replaces
 * the process's TZ variable and puts it back afterwards, so their results do not depend on the
 * machine's zone.
 */
#include "platform/os/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

namespace os {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CalendarTime; elsewhere a failed comparison would print raw bytes.
void PrintTo(const CalendarTime& c, std::ostream* out) {
  *out << c.year << "-" << c.month << "-" << c.day << " (weekday " << c.day_of_week << ") "
       << c.hour << ":" << c.minute << ":" << c.second << "." << c.milliseconds;
}

}  // namespace os

namespace {

using std::chrono::milliseconds;

// The day of the week comes before the day of the month, so Calendar(2024, 2, 4, 29, ...) is
// Thursday, 29 February. Swapping the two still compiles.
os::CalendarTime Calendar(int year, int month, int day_of_week, int day, int hour, int minute,
                          int second, int milliseconds) {
  return {year, month, day_of_week, day, hour, minute, second, milliseconds};
}

struct KnownTime {
  const char* label;
  uint64_t file_time;
  int64_t unix_seconds;
  os::CalendarTime utc;
};

// Each row names one instant three ways. For the leap day, 1709210096 * 10000000 +
// 116444736000000000 gives 133536836960000000, and 789 ms add 7890000 units. The Unix seconds
// leave the milliseconds out.
const KnownTime kKnownTimes[] = {
    {"FILETIME epoch", 0, -11644473600, Calendar(1601, 1, 1, 1, 0, 0, 0, 0)},
    {"Unix epoch", 116444736000000000ULL, 0, Calendar(1970, 1, 4, 1, 0, 0, 0, 0)},
    {"2000-01-01", 125911584000000000ULL, 946684800, Calendar(2000, 1, 6, 1, 0, 0, 0, 0)},
    {"leap day with milliseconds", 133536836967890000ULL, 1709210096,
     Calendar(2024, 2, 4, 29, 12, 34, 56, 789)},
    {"end of the 32-bit Unix time", 137919572470000000ULL, 2147483647,
     Calendar(2038, 1, 2, 19, 3, 14, 7, 0)},
};

TEST(FileTimeTest, ConvertsKnownTimesBothWays) {
  for (const KnownTime& known : kKnownTimes) {
    const std::optional<os::UtcTime> time = os::FromFileTime(known.file_time);
    // A failed ASSERT ends the whole test, which keeps the dereferences below from touching an
    // empty optional.
    ASSERT_TRUE(time) << known.label;
    EXPECT_EQ(os::ToFileTime(*time), known.file_time) << known.label;
    EXPECT_EQ(os::ToUnixSeconds(*time), known.unix_seconds) << known.label;
    EXPECT_EQ(os::UnixSecondsFromFileTime(known.file_time), known.unix_seconds) << known.label;
    EXPECT_EQ(os::ToUtcCalendar(*time), known.utc) << known.label;
    EXPECT_EQ(os::FromUtcCalendar(known.utc), *time) << known.label;
  }
}

TEST(FileTimeTest, UnixSecondsUseTheEpochDifference) {
  // (FILETIME - 116444736000000000) / 10000000, rounded down before 1970 as well.
  EXPECT_EQ(os::UnixSecondsFromFileTime(116444736000000000ULL + 19999999), 1);
  // One unit before 1970 already belongs to second -1; truncating toward zero would give 0.
  EXPECT_EQ(os::UnixSecondsFromFileTime(116444736000000000ULL - 1), -1);
  EXPECT_EQ(os::FileTimeFromUnixSeconds(1), 116444736010000000ULL);
  EXPECT_EQ(os::FileTimeFromUnixSeconds(-11644473600), 0u);
  // Second -11644473600 is the start of 1601, count 0, so one second earlier has no unsigned
  // count.
  EXPECT_EQ(os::FileTimeFromUnixSeconds(-11644473601), std::nullopt);
  EXPECT_EQ(os::FileTimeFromUnixSeconds(910692730086), std::nullopt);
  // 12345678 units of 100 ns are 1234.5678 ms, and the fraction is dropped.
  EXPECT_EQ(os::ToUnixMilliseconds(*os::FromFileTime(116444736000000000ULL + 12345678)), 1234);
}

TEST(FileTimeTest, RefusesTimesOutsideTheCountsRange) {
  // This is one unit before 1601, where the count would be -1.
  EXPECT_EQ(os::ToFileTime(os::UtcTime{os::FileTimeUnits{-116444736000000001LL}}), std::nullopt);
  EXPECT_EQ(os::FromFileTime(os::kMaxFileTime + 1), std::nullopt);
  const std::optional<os::UtcTime> last = os::FromFileTime(os::kMaxFileTime);
  ASSERT_TRUE(last);
  EXPECT_EQ(os::ToFileTime(*last), os::kMaxFileTime);
  // The last count falls in 30828, a year that FromUtcCalendar does not accept, so the calendar is
  // checked in this direction only.
  EXPECT_EQ(os::ToUtcCalendar(*last), Calendar(30828, 9, 4, 14, 2, 48, 5, 477));
}

TEST(CalendarTest, RefusesFieldsOutOfRange) {
  struct Case {
    const char* label;
    os::CalendarTime calendar;
  };
  // Each row breaks one rule and leaves the rest valid. 31 April and 29 February 2023 pass the
  // plain 1 to 31 check on the day and fail only when the date is checked as a whole.
  const Case cases[] = {
      {"month 0", Calendar(2024, 0, 0, 1, 0, 0, 0, 0)},
      {"month 13", Calendar(2024, 13, 0, 1, 0, 0, 0, 0)},
      {"31 April", Calendar(2024, 4, 0, 31, 0, 0, 0, 0)},
      {"29 February of a common year", Calendar(2023, 2, 0, 29, 0, 0, 0, 0)},
      {"day 0", Calendar(2024, 1, 0, 0, 0, 0, 0, 0)},
      {"hour 24", Calendar(2024, 1, 0, 1, 24, 0, 0, 0)},
      {"minute 60", Calendar(2024, 1, 0, 1, 0, 60, 0, 0)},
      {"second 60", Calendar(2024, 1, 0, 1, 0, 0, 60, 0)},
      {"millisecond 1000", Calendar(2024, 1, 0, 1, 0, 0, 0, 1000)},
      {"before 1601", Calendar(1600, 12, 0, 31, 23, 59, 59, 999)},
      {"negative second", Calendar(2024, 1, 0, 1, 0, 0, -1, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::FromUtcCalendar(c.calendar), std::nullopt) << c.label;
    EXPECT_EQ(os::FromLocalCalendar(c.calendar), std::nullopt) << c.label;
  }
}

TEST(CalendarTest, UtcCalendarIgnoresTheDayOfWeekItIsGiven) {
  const auto time = os::FromUtcCalendar(Calendar(2024, 2, 0, 29, 12, 34, 56, 789));
  ASSERT_TRUE(time);
  EXPECT_EQ(os::ToUtcCalendar(*time).day_of_week, 4);  // a Thursday
}

// Local time in a zone with daylight saving time, given as a POSIX rule so that no time zone
// database is needed: Central European Time, +1 hour, +2 hours from the last Sunday of March
// to the last Sunday of October.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // localtime_r need not look at TZ again by itself, so tzset must follow each change of the
    // variable.
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which TearDown restores with unsetenv rather than with an
  // empty value.
  std::optional<std::string> saved_;
};

TEST_F(LocalTimeTest, FollowsTheZonesOffsetAndDaylightSavingTime) {
  struct Case {
    const char* label;
    os::CalendarTime utc;
    os::CalendarTime local;
  };
  const Case cases[] = {
      {"winter", Calendar(2024, 1, 1, 15, 12, 0, 0, 250), Calendar(2024, 1, 1, 15, 13, 0, 0, 250)},
      {"summer", Calendar(2024, 7, 1, 1, 12, 0, 0, 0), Calendar(2024, 7, 1, 1, 14, 0, 0, 0)},
      {"across midnight and the year", Calendar(2023, 12, 0, 31, 23, 30, 0, 999),
       Calendar(2024, 1, 1, 1, 0, 30, 0, 999)},
  };
  for (const Case& c : cases) {
    const std::optional<os::UtcTime> time = os::FromUtcCalendar(c.utc);
    ASSERT_TRUE(time) << c.label;
    EXPECT_EQ(os::ToLocalCalendar(*time), c.local) << c.label;
    // The rows stay away from the hours when the clocks change, so each local time names exactly
    // one instant and can be converted back.
    EXPECT_EQ(os::FromLocalCalendar(c.local), *time) << c.label;
  }
}

TEST_F(LocalTimeTest, OneSecondBeforeTheUnixEpochIsATimeNotAFailure) {
  // mktime answers -1 for this local time, its failure value too.
  const os::CalendarTime local = Calendar(1970, 1, 4, 1, 0, 59, 59, 0);
  // 00:59:59 at +1 hour is 23:59:59 UTC on 31 December 1969, which is Unix second -1.
  EXPECT_EQ(os::FromLocalCalendar(local), os::FromUnixSeconds(-1));
}

}  // namespace
