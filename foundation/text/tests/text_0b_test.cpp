/*
 * Encodes and decodes byte strings of several lengths, then checks fixed spellings, including an
 * upper-case prefix.
 */
#include "foundation/text/text_0b.h"

#include <gtest/gtest.h>

namespace {

TEST(Text0bTest, RoundTripsAnyBytes) {
  // The explicit length 2 keeps the zero byte inside the last string.
  const std::string texts[] = {"", "a", "ab", "abc", "p\xC3\xA4ssw\xC3\xB6rd", std::string("\0\xff", 2)};
  for (const std::string& text : texts) {
    const std::string encoded = EncodeText0b(text);
    EXPECT_EQ(encoded.substr(0, 2), "0b");
    EXPECT_EQ(DecodeText0b(encoded), text) << encoded;
  }
  EXPECT_EQ(EncodeText0b("Man"), "0bTWFu");
  EXPECT_EQ(DecodeText0b("0BTWE="), "Ma");
  EXPECT_EQ(DecodeText0b("0b"), "");
}

}  // namespace
