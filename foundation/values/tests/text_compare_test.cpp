// The one case-insensitive compare: ASCII letters only, whatever the locale, and every other
// byte (NUL, UTF-8) exactly; and the trimming of white space.
#include "foundation/values/text_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCompare, EqualsIgnoringCaseFoldsOnlyAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"CHAP_R", "chap_r", true},
      {"Yes", "yES", true},
      {"yes", "yes ", false},
      {"ye", "yes", false},
      {std::string("no\0x", 4), "no", false},            // a NUL is a character, not the end
      {std::string("no\0x", 4), std::string("NO\0X", 4), true},
      {"@[`{", "`{@[", false},                           // the neighbours of the letters
      {"\xc3\x84", "\xc3\xa4", false},                   // UTF-8 "Ä" and "ä" are not folded
      {"\xc4", "\xe4", false},                           // nor Latin-1 bytes
  };
  EXPECT_EQ(LowerCaseAscii("PassWord_\xc4@Z"), "password_\xc4@z");
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << "'" << c.a << "' '" << c.b << "'";
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal) << "'" << c.b << "' '" << c.a << "'";
  }
}

TEST(TextCompare, TrimWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimWhiteSpace(" \t\r\n\v\fa b\t "), "a b");
  EXPECT_EQ(TrimWhiteSpace("   "), "");
  EXPECT_EQ(TrimWhiteSpace(""), "");
}

}  // namespace
