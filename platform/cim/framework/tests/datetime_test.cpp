// The CIM datetime value: its two text forms, the zero interval made from "0", refusals, and
// the current time taken from the injectable clock.

#include <gtest/gtest.h>

#include "platform/cim/framework/datetime.h"
#include "platform/os/clock.h"

namespace cimple {
namespace {

TEST(DatetimeTest, TextsRoundTrip) {
  struct Case {
    const char* text;
    bool interval;
    int64_t usec;
  } cases[] = {
      {"00000000000000.000000:000", true, 0},
      {"00000001020304.000005:000", true, ((86400LL + 2 * 3600 + 3 * 60 + 4) * 1000000) + 5},
      {"19700101000000.000000+000", false, 0},
      {"20260101120000.000000+060", false, (20454LL * 86400 + 11 * 3600) * 1000000},
      {"19691231230000.000000-060", false, 0},
  };
  for (const Case& c : cases) {
    Datetime d;
    ASSERT_TRUE(d.set(c.text)) << c.text;
    EXPECT_EQ(d.is_interval(), c.interval) << c.text;
    EXPECT_EQ(d.usec(), c.usec) << c.text;
    EXPECT_EQ(d.ascii(), c.text);
  }
}

TEST(DatetimeTest, TheTextZeroIsTheZeroInterval) {
  Datetime d = Datetime::now();
  ASSERT_TRUE(d.set("0"));
  EXPECT_TRUE(d.is_interval());
  EXPECT_EQ(d.usec(), 0);
  EXPECT_EQ(d.ascii(), "00000000000000.000000:000");
  EXPECT_EQ(d, Datetime());
}

TEST(DatetimeTest, MalformedTextsAreRefusedAndChangeNothing) {
  const char* cases[] = {
      "",
      "00",
      "2026010112000.000000+060",    // one digit short
      "20261301120000.000000+060",   // month 13
      "20260230120000.000000+000",   // 30 February
      "20260101250000.000000+000",   // hour 25
      "20260101120000,000000+000",   // no dot
      "2026010112000a.000000+000",
      "00000000000000.000000:001",   // interval with a non-zero tail
      "20260101120000.000000*000",
  };
  Datetime reference = Datetime::interval(42);
  for (const char* text : cases) {
    Datetime d = reference;
    EXPECT_FALSE(d.set(text)) << text;
    EXPECT_EQ(d, reference) << text;
  }
}

TEST(DatetimeTest, NowReadsTheCurrentClock) {
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  EXPECT_EQ(Datetime::now().ascii(), "20260101000000.000000+000");
  clock.Advance(1500);
  EXPECT_EQ(Datetime::now().ascii(), "20260101000001.500000+000");
}

}  // namespace
}  // namespace cimple
