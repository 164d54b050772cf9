/*
 * Checks which spellings of a name NamedPicture accepts, and that different spellings of one name
 * share a single decoded picture.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/images/named_pictures.h"

namespace ui {
namespace {

// The test program carries the 40 x 10 picture "banner".
TEST(NamedPictures, AreFoundByTheirNameQuotedOrNotAndNothingElseIs) {
  // Quotes count only as a matching pair. A lone quote is both first and last character, yet must
  // not be taken for a pair.
  const struct {
    std::string name;
    bool found;
  } cases[] = {
      {"banner", true},       {"\"banner\"", true},      {"'banner'", true},   {"BANNER", true},  // names ignore case
      {"", false},            {"\"", false},             {"\"\"", false},      {"\"banner", false},
      {"banner'", false},     {"../banner", false},
      {std::string(100000, 'b'), false},
  };
  for (const auto& c : cases) {
    const Image picture = NamedPicture(c.name);
    // The message is cut to 20 characters because one name is 100000 long.
    EXPECT_EQ(!picture.IsNull(), c.found) << c.name.substr(0, 20);
    if (c.found) { EXPECT_EQ(picture.size(), (Size{40, 10})); }
  }
  EXPECT_TRUE(NamedPicture("banner").SameAs(NamedPicture("'banner'"))) << "decoded once";
}

}  // namespace
}  // namespace ui
