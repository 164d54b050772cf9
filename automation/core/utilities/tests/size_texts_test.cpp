#include "automation/core/utilities/size_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace lumivanex;

TEST(ParseSizeToMB, TheLastCharacterIsTheUnit) {
  const struct {
    const char* text;
    int64_t megabytes;
  } cases[] = {
      {"2048M", 2048},        {"4096K", 4},         {"1048576b", 1},  {"10G", 0},
      {"1048576", 0},         {"", 0},              {"M", 0},         {"abcM", 0},
      {"  -2048M", -2048},    {"+7M", 7},           {"12x34M", 12},   {"3145728B", 0},
      {"5242880 ", 5},        {"1023K", 0},         {"-1048576b", -1},
      {"99999999999999999999M", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSizeToMB(c.text), c.megabytes) << c.text;
}

TEST(ScaleSizeUnit, RoundsUpToHundredthsTowardsLargerUnits) {
  const struct {
    uint64_t value;
    int to;
    int from;
    double expected;
  } cases[] = {
      {1536, kSizeGigabytes, kSizeMegabytes, 1.5},
      {1024, kSizeGigabytes, kSizeMegabytes, 1.0},
      {1000, kSizeGigabytes, kSizeMegabytes, 0.98},   // 0.9765... rounds up
      {1025, kSizeGigabytes, kSizeMegabytes, 1.0},    // 1.00098: within 0.001, rounds down
      {1026, kSizeGigabytes, kSizeMegabytes, 1.01},   // 1.00195 rounds up
      {3072, kSizeTerabytes, kSizeGigabytes, 3.0},
      {5, kSizeTerabytes, kSizeBytes, 0.0},
      {0, kSizeGigabytes, kSizeBytes, 0.0},
      {3, kSizeKilobytes, kSizeGigabytes, 3145728.0},  // multiplied out, no rounding
      {UINT64_MAX, kSizeBytes, kSizeTerabytes, 18446744073709551615.0 * 1099511627776.0},
      {7, kSizeMegabytes, kSizeMegabytes, 7.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ScaleSizeUnit(c.value, c.to, c.from), c.expected)
        << c.value << " " << c.from << "->" << c.to;
  }
}

TEST(FormatSize, ShowsOneDecimalUnlessWholeAndTwoForTerabytes) {
  const struct {
    uint64_t value;
    int to;
    int from;
    bool withUnit;
    const char* point;
    const char* comma;
  } cases[] = {
      {1536, kSizeGigabytes, kSizeMegabytes, true, "1.5 GB", "1,5 GB"},
      {1024, kSizeGigabytes, kSizeMegabytes, true, "1 GB", "1 GB"},
      {3072, kSizeTerabytes, kSizeGigabytes, true, "3.00 TB", "3,00 TB"},
      {1024, kSizeTerabytes, kSizeGigabytes, false, "1.00", "1,00"},
      {1000, kSizeGigabytes, kSizeMegabytes, false, "1", "1"},   // 0.98 shows as 1.0
      {1200, kSizeGigabytes, kSizeMegabytes, true, "1.2 GB", "1,2 GB"},
      {512, kSizeBytes, kSizeBytes, true, "512 B", "512 B"},
      {2, kSizeMegabytes, kSizeGigabytes, true, "2048 MB", "2048 MB"},
      {1, 7, kSizeBytes, true, "0 ", "0 "},  // no text for an unknown unit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSize(c.value, c.to, c.from, c.withUnit, "."), c.point) << c.value;
    EXPECT_EQ(FormatSize(c.value, c.to, c.from, c.withUnit, ","), c.comma) << c.value;
  }
  EXPECT_EQ(FormatSize(1536, kSizeGigabytes, kSizeMegabytes, false, ""), "1,5")
      << "a separator the user's settings leave empty is a comma";
  EXPECT_EQ(FormatSize(1536, kSizeGigabytes, kSizeMegabytes, true), "1.5 GB")
      << "the C locale's point";
}

TEST(SizeUnitText, NamesTheFiveUnits) {
  const char* const texts[] = {"", "B", "KB", "MB", "GB", "TB", ""};
  for (int unit = -1; unit <= 5; ++unit) EXPECT_EQ(SizeUnitText(unit), texts[unit + 1]) << unit;
}

}  // namespace
