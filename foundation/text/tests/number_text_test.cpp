/*
 * Checks the conversions at the points where their answer changes: the last value that fits, the
 * first that does not, the empty text, a text without digits, and characters after the number.
 * Tables pair an input and default with the expected result, and the failure message shows the
 * input that failed.
 */
#include "foundation/text/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(StrToIntTest, ReadsTheLeadingNumberWithItsBoundsAndDefaults) {
  struct Case {
    const char* text;
    int32_t defaultValue;
    int32_t expected;
  };
  // The default 7 tells a fallback from clamping: "2147483648" gives 7 with default 7 but
  // 2147483647 with default 0. The long row of nines exceeds 64 bits too, so it also exercises the
  // scanner's overflow flag.
  const Case cases[] = {
      {"12abc", 5, 12},
      {"abc", 7, 0},  // no digits: 0, not the default
      {"", 7, 7},
      {"   42", 0, 42},
      {"-17x", 0, -17},
      {"+8", 0, 8},
      {"2147483647", 7, 2147483647},
      {"2147483648", 7, 7},
      {"2147483648", 0, 2147483647},
      {"99999999999999999999999", 0, 2147483647},
      {"-2147483648", 7, INT32_MIN},
      {"-2147483649", 7, 7},
      {"-2147483649", 0, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt(c.text, c.defaultValue), c.expected) << "text '" << c.text << "'";
  }
  EXPECT_EQ(StrToInt("31"), 31);
}

TEST(StrToInt64Test, OutOfRangeGivesTheDefaultEvenWhenItIsZero) {
  EXPECT_EQ(StrToInt64("9223372036854775807", 3), INT64_MAX);
  EXPECT_EQ(StrToInt64("9223372036854775808", 3), 3);
  // StrToInt would answer its upper limit for a default of 0; here the 0 comes back as given.
  EXPECT_EQ(StrToInt64("9223372036854775808", 0), 0);
  EXPECT_EQ(StrToInt64("-9223372036854775808", 3), INT64_MIN);
  EXPECT_EQ(StrToInt64("-9223372036854775809", 3), 3);
  EXPECT_EQ(StrToInt64("", 3), 3);
  EXPECT_EQ(StrToInt64(" 5000000000 GB", 3), 5000000000);
}

TEST(StrToUInt64Test, ReadsUnsignedNumbers) {
  EXPECT_EQ(StrToUInt64(""), 0u);
  EXPECT_EQ(StrToUInt64("18446744073709551615"), UINT64_MAX);
  // One above the largest value, so the result is clamped instead of wrapping to 0.
  EXPECT_EQ(StrToUInt64("18446744073709551616"), UINT64_MAX);
  EXPECT_EQ(StrToUInt64("1048576 bytes"), 1048576u);
  // A negative size is no size.
  EXPECT_EQ(StrToUInt64("-1"), 0u);
}

TEST(ParseUInt64PairTest, JoinsTheHalvesOnlyWhenBothAreGiven) {
  EXPECT_EQ(ParseUInt64Pair("5", "1"), (uint64_t{1} << 32) | 5);
  // The texts are 2^32 + 1 and 2^32 + 2; cut to 32 bits they leave 1 as the low half and 2 as the
  // high half.
  EXPECT_EQ(ParseUInt64Pair("4294967297", "4294967298"), (uint64_t{2} << 32) | 1);
  EXPECT_EQ(ParseUInt64Pair("", "1"), 0u);
  EXPECT_EQ(ParseUInt64Pair("5", ""), 0u);
}

TEST(ParseBoolTest, KnowsTheSixSpellingsInAnyCase) {
  struct Case {
    const char* text;
    bool defaultValue;
    bool expected;
  };
  // Known spellings get the opposite default, so a pass proves the text decided. "on" and the
  // empty text run with both defaults to show that the default comes through, and "yes " and "10"
  // show that the whole text must match.
  const Case cases[] = {
      {"true", false, true}, {"TRUE", false, true}, {"1", false, true},  {"Yes", false, true},
      {"false", true, false}, {"False", true, false}, {"0", true, false}, {"NO", true, false},
      {"on", true, true},    {"on", false, false},  {"", true, true},   {"", false, false},
      {"yes ", false, false}, {"10", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBool(c.text, c.defaultValue), c.expected)
        << "text '" << c.text << "' default " << c.defaultValue;
  }
}

TEST(ParseLayoutValueTest, LengthsInTextLinesAreScaled) {
  // Three text lines are 3 * 4 = 12 in Y and 3 * 14 = 42 in X; without the letter the 3 stays
  // unscaled.
  EXPECT_EQ(ParseLayoutValueY("3t"), 12);
  EXPECT_EQ(ParseLayoutValueX("3T"), 42);
  EXPECT_EQ(ParseLayoutValueY("3"), 3);
  EXPECT_EQ(ParseLayoutValueX("0t"), 0);
  EXPECT_EQ(ParseLayoutValueY(""), 0);
}

TEST(NumberToTextTest, WritesDecimalHexAndBooleanTexts) {
  EXPECT_EQ(IntToString(-42), "-42");
  EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(UIntToString(4294967295u), "4294967295");
  EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
  // Only the low 24 bits are written, so the leading 12 is dropped.
  EXPECT_EQ(IntToHex(0x12345678), "345678");
  EXPECT_EQ(IntToHex(0), "000000");
  EXPECT_EQ(IntToHex(0x00ABCDEF), "ABCDEF");

  EXPECT_EQ(BoolToString(true, BoolTextStyle::kTrueFalse), "true");
  EXPECT_EQ(BoolToString(false, BoolTextStyle::kTrueFalse), "false");
  EXPECT_EQ(BoolToString(true, BoolTextStyle::kYesNo), "yes");
  EXPECT_EQ(BoolToString(false, BoolTextStyle::kYesNo), "no");
  EXPECT_EQ(BoolToString(true, BoolTextStyle::kDigits), "1");
  // 7 is no enumerator, yet the switch's default branch still answers with digits.
  EXPECT_EQ(BoolToString(false, static_cast<BoolTextStyle>(7)), "0");
}

}  // namespace
