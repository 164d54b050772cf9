#include <gtest/gtest.h>

#include <string>

#include "foundation/values/wwt_scsi_address.h"

namespace {

TEST(ScsiAddress, TextsParseIntoUpToFourFields) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"2, 0, 1, 7", "2, 0, 1, 7"},
      {"2, 0, 1, *", "2, 0, 1, 255"},
      {"1,0,2", "1, 0, 2, 255"},
      {",,3,,4", "3, 4, 255, 255"},
      {"1, 2, 3, 4, 5", "1, 2, 3, 4"},
      {"300, 0, 0, 0", "44, 0, 0, 0"},
      {"*, 0, 0, 0", "0, 0, 0, 0"},
      {"", "Unknown"},
      {",,,", "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WWTSCSIAddress::ParseSCSIAddress(c.text).GetValueText(), c.shown) << c.text;
  }

  WWTSCSIAddress address;
  address.SetFromTexts("1", " 2", "x", "257");
  EXPECT_EQ(address.GetValueText(), "1, 2, 0, 1");
}

TEST(ScsiAddress, PatternsMatchWithTheirUnknownFieldsAsWildcards) {
  WWTSCSIAddress pattern(2, 0, 1, 7);
  pattern.SetLun(WWTSCSIAddress::kUnknown);
  const struct {
    WWTSCSIAddress address;
    bool wildcard;
    bool matches;
  } cases[] = {
      {WWTSCSIAddress(2, 0, 1, 7), true, true},
      {WWTSCSIAddress(2, 0, 3, 7), true, false},
      {WWTSCSIAddress(2, 0, 1, 7), false, false},
      {WWTSCSIAddress(2, 0, 1, 255), false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address.Matches(pattern, c.wildcard), c.matches)
        << c.address.GetValueText() << (c.wildcard ? " with" : " without") << " wildcard";
  }
  EXPECT_TRUE(WWTSCSIAddress().Matches(WWTSCSIAddress(), false)) << "both unknown";
  EXPECT_FALSE(WWTSCSIAddress().Matches(WWTSCSIAddress(1, 2, 3, 4), true));
}

}  // namespace
