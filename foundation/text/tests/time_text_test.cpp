/*
 * Formats fixed instants under chosen time zones and compares the exact text.
 */
#include "foundation/text/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Local times in two fixed zones, so the expected texts are known.
class FormatLocalDateTimeTest : public ::testing::Test {
 protected:
  // TZ belongs to the whole process, so later tests start from UTC0.
  void TearDown() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

TEST_F(FormatLocalDateTimeTest, ShowsTheLocalCalendarWithPaddedParts) {
  UseZone("UTC0");
  EXPECT_EQ(FormatLocalDateTime(0), "1970-01-01 00:00:00");
  EXPECT_EQ(FormatLocalDateTime(1796426709), "2026-12-04 23:25:09");
  UseZone("CET-1");
  // POSIX offsets count westward, so "CET-1" is one hour ahead of UTC and the date changes.
  EXPECT_EQ(FormatLocalDateTime(1796426709), "2026-12-05 00:25:09");
}

}  // namespace
