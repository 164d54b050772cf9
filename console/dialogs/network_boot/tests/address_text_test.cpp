// The dotted texts of addresses the network-boot code keeps as numbers, and the system texts of
// its error codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/dialogs/network_boot/address_text.h"

namespace {

TEST(NetworkBootConfigAddressText, DottedTextOfHostAndNetworkOrder) {
  const struct {
    std::uint32_t hostOrder;
    const char* text;
  } cases[] = {{3232235786u, "192.168.1.10"}, {0u, "0.0.0.0"}, {0xFFFFFFFFu, "255.255.255.255"},
               {167772165u, "10.0.0.5"}, {2130706433u, "127.0.0.1"}};
  for (const auto& c : cases) {
    // FormatIPv4 takes network order and AddressText host order, so only the first call converts;
    // mixing them up would print the parts reversed.
    EXPECT_STREQ(FormatIPv4(ToNetworkOrder(c.hostOrder)), c.text) << c.hostOrder;
    EXPECT_EQ(AddressText(c.hostOrder), c.text);
    EXPECT_EQ(ParseAddressText(c.text), c.hostOrder) << c.text;
  }
  EXPECT_EQ(ToNetworkOrder(0x0A000005u), 0x0500000Au);
}

TEST(NetworkBootConfigAddressText, OneBufferPerThreadThatTheNextCallOverwrites) {
  const char* first = FormatIPv4(ToNetworkOrder(3232235786u));
  // The copy has to be taken before the second call, which rewrites the characters `first` points
  // at.
  const std::string copy = first;
  const char* second = FormatIPv4(ToNetworkOrder(167772165u));
  EXPECT_EQ(first, second) << "the same buffer";
  EXPECT_EQ(copy, "192.168.1.10");
  EXPECT_STREQ(second, "10.0.0.5");
}

TEST(NetworkBootConfigAddressText, OnlyFourDecimalPartsParse) {
  // In turn: no text, too few parts, too many, a part above 255, a letter, an empty part, a
  // leading space and a trailing port.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", " 1.2.3.4", "1.2.3.4:5"}) {
    EXPECT_FALSE(ParseAddressText(bad).has_value()) << bad;
  }
}

TEST(NetworkBootConfigAddressText, SystemTextsInUsEnglish) {
  // A failed lookup must leave the caller's string as it was.
  std::string text = "kept";
  EXPECT_FALSE(LoadSystemErrorText(4000000u, text));
  EXPECT_EQ(text, "kept");
  const struct {
    os::ErrorCode code;
    const char* text;
  } cases[] = {{1287, "Unspecified error."},
               {1251, "This operation is supported only when you are connected to the server."},
               {5023, "The group or resource is not in the correct state to perform the requested operation."}};
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadSystemErrorText(c.code, text)) << c.code;
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
