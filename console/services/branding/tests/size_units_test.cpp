// Sizes scaled, parsed and printed with the console's rounding and unit texts (the built-in
// English).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"

namespace {

constexpr int kByte = 0, kKB = 1, kMB = 2, kGB = 3, kTB = 4, kPB = 5;

class SizeUnits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The configuration folders the localisation manager is made over stay in the test's own.
    static os::testing::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    // As the console's start-up applies its language.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
};

TEST_F(SizeUnits, ExponentsOfSizesAndUnitWords) {
  EXPECT_EQ(GetSizeUnitExponent(1023), 0);
  EXPECT_EQ(GetSizeUnitExponent(1024), 1);
  EXPECT_EQ(GetSizeUnitExponent(1024ull * 1024 * 1024, 1), 4);
  EXPECT_EQ(GetSizeUnitExponent(UINT64_MAX), 5) << "petabytes are the largest unit with a name";
  EXPECT_EQ(GetSizeUnitExponent(1024ull * 1024 * 1024, 4), 5);
  struct {
    const char* word;
    int exponent;
  } words[] = {{"b", 0}, {"KB", 1}, {"mb", 2}, {"Gb", 3}, {"tb", 4}, {"pb", 2}, {"", 2}, {"xx", 2}};
  for (const auto& w : words) EXPECT_EQ(ParseSizeUnit(w.word), w.exponent) << w.word;
  EXPECT_EQ(SizeUnitText(kTB, false), "tb");
  EXPECT_EQ(SizeUnitText(6, false), "");
  EXPECT_EQ(SizeUnitText(-1, true), "");
}

TEST_F(SizeUnits, ScalingRoundsDownExceptForAFractionOfNinetyNineHundredths) {
  struct {
    uint64_t size;
    int target, source;
    uint64_t scaled;
  } cases[] = {
      {3'145'727, kMB, kByte, 3},  // 2.99999 MB
      {3'100'000, kMB, kByte, 2},  // 2.956 MB
      {5, kMB, kMB, 5},
      {2, kByte, kGB, 2ull << 30},
      {1, kByte, kPB, 1ull << 50},
      // Too large in the smaller unit: held, not wrapped to a small size.
      {(1ull << 44) - 1, kMB, kTB, ((1ull << 44) - 1) << 20},
      {(1ull << 44) + 1, kMB, kTB, UINT64_MAX},
      {UINT64_MAX, kByte, kKB, UINT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleSizeUnit(c.size, c.target, c.source), c.scaled) << c.size;
  }
}

TEST_F(SizeUnits, DecimalScalingRoundsAThirdDecimalUp) {
  EXPECT_DOUBLE_EQ(ScaleSizeUnitDecimal(1'500'000, kMB, kByte), 1.43);
  EXPECT_DOUBLE_EQ(ScaleSizeUnitDecimal(1'501'000, kMB, kByte), 1.44);
  EXPECT_DOUBLE_EQ(ScaleSizeUnitDecimal(1'048'576, kMB, kByte), 1.0);
  EXPECT_DOUBLE_EQ(ScaleSizeUnitDecimal(3, kKB, kMB), 3072.0);
}

TEST_F(SizeUnits, PrintedSizes) {
  const std::string separator = GetDecimalSeparator().empty() ? "," : GetDecimalSeparator();
  EXPECT_EQ(FormatSize(100ull << 30, kGB, kByte, true), "100GB");
  EXPECT_EQ(FormatSize(100ull << 30, kGB, kByte, false), "100");
  EXPECT_EQ(FormatSizeDecimal(2ull << 20, kMB, kByte, true), "2 MB");
  EXPECT_EQ(FormatSizeDecimal(5ull << 19, kMB, kByte, false), "2" + separator + "5");
  EXPECT_EQ(FormatSizeDecimal(9ull << 18, kMB, kByte, false), "2" + separator + "25");
}

TEST_F(SizeUnits, ParsedSizeTexts) {
  struct {
    const char* text;
    int target;
    uint64_t size;
  } cases[] = {
      {"10 GB", kMB, 10 * 1024},  {"1 TB", kGB, 1024},    {"3 PB", kPB, 3},
      {"2048 Byte", kKB, 2},      {"7 parsecs", kByte, 7},  // an unknown unit reads as bytes
      {"10GB", kMB, 0},           {" 10 GB", kMB, 0},      {"", kMB, 0},
      {"5 gb", kByte, 5},  // units compare with their case
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSizeText(c.text, c.target), c.size) << c.text;
}

}  // namespace
