#include "foundation/text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeTextTest, RoundTripsAndReplacesIllFormedParts) {
  EXPECT_EQ(Utf8ToWide("p\xC3\xA4ss \xF0\x9F\x94\x91"), u"p\u00E4ss \U0001F511");
  EXPECT_EQ(WideToUtf8(u"p\u00E4ss \U0001F511"), "p\xC3\xA4ss \xF0\x9F\x94\x91");
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(WideToUtf8(std::u16string(u"x") + char16_t(0xD800)), "x\xEF\xBF\xBD");
  // Long texts are converted whole, with nothing cut at a path length.
  const std::string longText(1000, 'v');
  EXPECT_EQ(Utf8ToWide(longText).size(), 1000u);
}

}  // namespace
