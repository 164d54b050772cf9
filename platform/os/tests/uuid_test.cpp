/*
 * The tests fix the text forms that Uuid reads and writes, its Windows byte order and the marks of
 * a random identifier. Parsing and formatting are checked against each other, so a change to one
 * that the other does not follow shows up here.
 */
#include "platform/os/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace os {
namespace {

TEST(Uuid, ParsesTheWindowsLayoutWithAndWithoutBraces) {
  const std::string canonical = "6b29fc40-ca47-1067-b31d-00dd010662da";
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"6b29fc40-ca47-1067-b31d-00dd010662da", true},
      {"{6B29FC40-CA47-1067-B31D-00DD010662DA}", true},
      {"{6b29fc40-CA47-1067-b31d-00dd010662DA}", true},
      {"6b29fc40-ca47-1067-b31d-00dd010662d", false},     // short
      {"6b29fc40-ca47-1067-b31d-00dd010662daa", false},   // long
      {"{6b29fc40-ca47-1067-b31d-00dd010662da", false},   // lone brace
      {"(6b29fc40-ca47-1067-b31d-00dd010662da)", false},
      {"6b29fc40ca47-1067-b31d-00dd010662da-", false},    // misplaced dash
      {"6b29fc40-ca47-1067-b31d-00dd010662dg", false},    // not hex
      {"6b29fc40-ca47-1067-b31d+00dd010662da", false},
      {"", false},
  };
  // The accepted spellings differ in case and braces but name one identifier, so they must all
  // format to the same lower-case text without braces.
  for (const auto& c : cases) {
    const std::optional<Uuid> uuid = Uuid::Parse(c.text);
    ASSERT_EQ(uuid.has_value(), c.valid) << c.text;
    if (uuid) {
      EXPECT_EQ(uuid->ToString(), canonical) << c.text;
    }
  }
}

TEST(Uuid, FormatsInEveryLayoutAndGuidByteOrder) {
  const Uuid uuid = *Uuid::Parse("00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(uuid.ToString(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(uuid.ToString(Uuid::Braces::kAround, Uuid::Case::kUpper),
            "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The Windows order reverses the bytes within the first three fields: 00112233 becomes 33 22 11
  // 00, and 4455 becomes 55 44. The last eight bytes keep their order.
  const std::array<std::uint8_t, 16> windows = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(uuid.WindowsBytes(), windows);
  EXPECT_EQ(Uuid::FromWindowsBytes(windows), uuid);
  EXPECT_TRUE(Uuid().IsNil());
  EXPECT_EQ(Uuid().ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid uuid = Uuid::NewRandom();
    // The high half of byte 6 holds the version.
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4) << uuid.ToString();
    // Only the top two bits of byte 8 are fixed, as binary 10, so the byte lies between 0x80 and
    // 0xBF.
    EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80) << uuid.ToString();  // RFC 4122 variant
    EXPECT_EQ(Uuid::Parse(uuid.ToString(Uuid::Braces::kAround)), uuid);
    seen.insert(uuid);
  }
  // A set drops duplicates, so a repeated identifier would leave fewer than 100 entries.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace os
