// The text functions that derive target aliases and check element names.

#include <gtest/gtest.h>

#include <string>

#include "cim_provider/core/text_functions.h"

namespace cimple {
namespace {

// The table covers mixed case, an empty text and one that needs no change; the checks after it fix
// the limit at 64 characters.
TEST(TextFunctions, StringToLowerLowersAndHyphenatesTheFirst64Characters) {
  const struct {
    const char* text;
    const char* lower;
  } cases[] = {{"My_Target_01", "my-target-01"}, {"", ""}, {"already-lower", "already-lower"}};
  for (const auto& c : cases) EXPECT_EQ(StringToLower(c.text), c.lower) << c.text;
  EXPECT_EQ(StringToLower(std::string(70, 'A')), std::string(64, 'a')) << "of 70 characters 64 remain";
  // 63 letters and "_Y" make 65 characters. The underscore is the 64th and still turns into a
  // hyphen; the Y is the 65th and is dropped, so the expected text ends in the hyphen.
  std::string underscore_last(63, 'x');
  std::string hyphen_last = underscore_last;
  EXPECT_EQ(StringToLower(underscore_last.append("_Y")), hyphen_last.append("-"));
  // Characters, not bytes, are counted, and none is cut: 64 two-byte letters stay whole.
  std::string accented;
  // Each round adds one letter of two bytes, 140 bytes in all.
  for (int i = 0; i < 70; ++i) accented += "\xC3\x89";  // left as it is
  EXPECT_EQ(StringToLower(accented), accented.substr(0, 128));
}

// A hyphen may stand first, because the check looks at each byte without regard to its position.
// The two bytes of the accented letter lie outside the ASCII ranges, so the name fails.
TEST(TextFunctions, IsValidElementNameTakesLettersDigitsHyphensUnderscoresAndDotsOnly) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"vol1", true}, {"", false}, {"a/b", false}, {"a\\b", false}, {"/", false}, {"vol 1.img", false},
               {"Vol_1-a.b", true}, {"vol\"1", false}, {"vol\t1", false}, {"vol\x01", false}, {"vol:1", false},
               {"t\xc3\xa4st", false}, {"-x", true}};
  for (const auto& c : cases) EXPECT_EQ(IsValidElementName(c.name), c.valid) << c.name;
}

// "-0" and "000" count as zero and give "1", while "007" has a digit other than 0 and gives "0".
TEST(TextFunctions, InvertFlagTextSendsOneForIntegersBelowOneAndZeroOtherwise) {
  const struct {
    const char* configured;
    bool inverted;
    const char* sent;  // the text afterwards: untouched when it is no decimal integer
  } cases[] = {{"1", true, "0"},        {"0", true, "1"},           {"-1", true, "1"},
               {"-250", true, "1"},     {"2", true, "0"},           {"17", true, "0"},
               {"+3", true, "0"},       {"-0", true, "1"},          {"007", true, "0"},
               {"000", true, "1"},      {"99999999999999999999999", true, "0"},
               {"-99999999999999999999999", true, "1"},
               {"", false, ""},         {"yes", false, "yes"},      {"1.0", false, "1.0"},
               {" 1", false, " 1"},     {"1 ", false, "1 "},        {"-", false, "-"},
               {"0x1", false, "0x1"},   {"+-1", false, "+-1"}};
  for (const auto& c : cases) {
    // The function rewrites its argument in place, so each case works on its own copy.
    std::string text = c.configured;
    EXPECT_EQ(InvertFlagText(&text), c.inverted) << c.configured;
    EXPECT_EQ(text, c.sent) << c.configured;
  }
}

}  // namespace
}  // namespace cimple
