/*
 * Checks that FormatLogName turns dated log names into readable dates and leaves other names
 * unchanged, and that SuggestedAgentLogName builds a file name from the local time of the clock it
 * is given.
 */
#include "console/pages/server/format_log_name.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace {

TEST(FormatLogNameTest, DatedNamesReadAsDatesAndOthersStayAsTheyAre) {
  // The digits must form a real date: 20240229 passes since 2024 is a leap year, while month 13
  // and year 0000 leave the name alone. A short time is accepted, so "1" reads as 01:00:00.
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"core-20240101-000000", "core - 01 January 2024 - 00:00:00"},
      {"svc-20231231-235959.log", "svc - 31 December 2023 - 23:59:59"},
      {"svc-20240229-1", "svc - 29 February 2024 - 01:00:00"},
      {"a-b", "a-b"},
      {"", ""},
      {"a-b-c-d", "a-b-c-d"},
      {"x-20241301-000000", "x-20241301-000000"},  // no thirteenth month
      {"x-00000101-000000", "x-00000101-000000"},
      {"x-2024xx01-000000", "x-2024xx01-000000"},
      {"x-abcd0101-000000", "x-abcd0101-000000"},
      {"-20240315-101112", " - 15 March 2024 - 10:11:12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogName(c.name), c.shown) << c.name;
}

}  // namespace

namespace {

TEST(FormatLogNameTest, ASavedAgentLogIsOfferedUnderTheLocalDateAndMinute) {
  os::CalendarTime at;
  at.year = 2024;
  at.month = 1;
  at.day = 5;
  at.hour = 14;
  at.minute = 32;
  at.second = 59;
  const std::optional<os::UtcTime> utc = os::FromLocalCalendar(at);
  ASSERT_TRUE(utc.has_value());
  // The clock holds UTC converted from local time, so the expected name is the same in any time
  // zone.
  os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds, *utc);
  EXPECT_EQ(SuggestedAgentLogName(clock), "Log.20240105.1432");
  // A year of five digits is written whole.
  at.year = 10000;
  at.month = 12;
  at.day = 31;
  at.hour = 9;
  at.minute = 5;
  const std::optional<os::UtcTime> far = os::FromLocalCalendar(at);
  if (far) {
    clock.SetUtc(*far);
    EXPECT_EQ(SuggestedAgentLogName(clock), "Log.100001231.0905");
  }
}

}  // namespace
