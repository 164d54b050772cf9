#include "platform/os/text.h"

#include <gtest/gtest.h>

#include "platform/os/error.h"

namespace os {
namespace {

TEST(Utf8Utf16, RoundTripsEveryPlane) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // needs a surrogate pair
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8, InvalidText::kReject), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16, InvalidText::kReject), c.utf8) << c.utf8;
  }
}

TEST(Utf8Utf16, InvalidUtf8IsRejectedOrReplacedPerMaximalPart) {
  const struct {
    std::string input;
    std::u16string replaced;
  } cases[] = {
      {"\x80", u"\uFFFD"},                          // lone continuation byte
      {"a\xE2\x82", u"a\uFFFD"},                    // truncated at the end
      {"\xE2\x82" "A", u"\uFFFD" "A"},              // truncated before ASCII
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF" "x", u"\uFFFD" "x"},
  };
  for (const auto& c : cases) {
    SetThreadError(kErrorSuccess);
    EXPECT_EQ(Utf8ToUtf16(c.input, InvalidText::kReject), std::nullopt);
    EXPECT_EQ(ThreadError(), kErrorNoUnicodeTranslation);
    EXPECT_EQ(Utf8ToUtf16(c.input, InvalidText::kReplace), c.replaced);
  }
}

TEST(Utf8Utf16, UnpairedSurrogatesAreRejectedOrReplaced) {
  const struct {
    std::u16string input;
    std::string replaced;
  } cases[] = {
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), u'a'}, "\xEF\xBF\xBD" "a"},
      {std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.input, InvalidText::kReject), std::nullopt);
    EXPECT_EQ(Utf16ToUtf8(c.input, InvalidText::kReplace), c.replaced);
  }
}

}  // namespace
}  // namespace os
