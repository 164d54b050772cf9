#include <gtest/gtest.h>

#include <string>

#include "foundation/network/address_text.h"
#include "foundation/network/iqn_names.h"
#include "foundation/network/name_resolution.h"
#include "foundation/network/response_text.h"

namespace {

struct AddressCase {
  const char* text;
  bool address;
  bool strict;
  bool loopback;
};

TEST(AddressText, ParserShapeAndLoopbackRules) {
  const AddressCase cases[] = {
      {"127.0.0.1", true, true, true},
      {"127.0.0.255", true, true, true},
      {"127.0.0.0", true, true, false},
      {"127.1.0.1", true, true, false},
      {"255.255.255.255", false, false, false},
      {"10.1", true, false, false},
      {"0x7f.0.0.1", true, true, true},
      {"1.2.3.4.5", false, false, false},
      {"1...", false, false, false},
      {"host.example", false, false, false},
      {"", false, false, false},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(IsIPv4Address(c.text), c.address) << c.text;
    EXPECT_EQ(IsIPv4AddressStrict(c.text), c.strict) << c.text;
    EXPECT_EQ(IsLoopbackAddress(c.text), c.loopback) << c.text;
  }
  EXPECT_TRUE(HasDottedQuadShape("a.b.c.d"));
  EXPECT_FALSE(HasDottedQuadShape("a.b.c"));
}

TEST(AddressText, NetworkAddressAndPorts) {
  EXPECT_EQ(GetNetworkAddress("192.168.10.77", "255.255.255.0"), "192.168.10.0");
  EXPECT_EQ(GetNetworkAddress("10.20.30.40", "255.0.0.0"), "10.0.0.0");
  // A short mask does not read past its parts.
  EXPECT_EQ(GetNetworkAddress("10.20.30.40", "255.255"), "10.20.0.0");
  EXPECT_FALSE(IsValidPort(0));
  EXPECT_TRUE(IsValidPort(1));
  EXPECT_TRUE(IsValidPort(65535));
  EXPECT_FALSE(IsValidPort(65536));
}

TEST(NameResolution, LoopbackNamesAndEmptyTexts) {
  EXPECT_EQ(ResolveHostAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress(""), "");
  EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), "");
  EXPECT_EQ(ResolveHostName(""), "");
  EXPECT_EQ(ResolveHostName("not an address"), "");
  EXPECT_FALSE(ResolveHostName("127.0.0.1").empty());
  EXPECT_FALSE(IsLocalAddress(""));
  const std::string local = GetLocalAddress();
  EXPECT_NE(local, "127.0.0.1");
  EXPECT_NE(local, "0.0.0.0");
  if (!local.empty()) {
    EXPECT_TRUE(IsLocalAddress(local));
  }
}

TEST(IqnNames, ChecksAndNormalForms) {
  EXPECT_EQ(NormalizeIqnPart("My Host_01,"), "myhost-01");
  EXPECT_EQ(KeepIqnCharacters("My Disk #1"), "mydisk1");
  EXPECT_EQ(KeepIqnCharacters("iqn.X:Y-z_\xC3\xA9"), "iqn.x:y-z");
  EXPECT_EQ(MakeIqn("My Host_01,", "Target A"), "iqn.2026-12.local.lumivane:targeta-myhost-01");
  EXPECT_TRUE(IsValidIqn(MakeIqn("disk", "node")));

  const std::string prefix = "iqn.2026-12.local.lumivane:";
  EXPECT_TRUE(IsValidIqn(prefix + std::string(223 - prefix.size(), 'a')));
  EXPECT_FALSE(IsValidIqn(prefix + std::string(224 - prefix.size(), 'a')));
  EXPECT_FALSE(IsValidIqn("IQN.2026-12.local.lumivane:x"));
  EXPECT_FALSE(IsValidIqn("iqn.2026-12.local.lumivane:Upper"));
  EXPECT_FALSE(IsValidIqn("iqn.2026-12.local.lumivane:a b"));
  EXPECT_FALSE(IsValidIqn(""));

  EXPECT_TRUE(IsValidIqnText("Any Text-1.2:3"));
  EXPECT_FALSE(IsValidIqnText("a_b"));
  EXPECT_TRUE(IsValidHostName(""));
  EXPECT_TRUE(IsValidHostName("Server-01.lan"));
  for (const char* bad : {"a b", "a\\b", "a/b", "a:b", "a\"b", "a<b", "a|b", "a,b", "a~b", "a&b"}) {
    EXPECT_FALSE(IsValidHostName(bad)) << bad;
  }
  EXPECT_TRUE(IsValidDnsName("anything at all"));
}

TEST(ResponseText, ChildTextOfTheResponseElement) {
  const std::string reply = "<response><Value>a,b,c</Value><Value>second</Value></response>";
  EXPECT_EQ(GetResponseChildText(reply, "Value"), "a,b,c");
  EXPECT_EQ(GetResponseChildText(reply, "Missing"), "");
  EXPECT_EQ(GetResponseChildText("<other><Value>x</Value></other>", "Value"), "");
  EXPECT_EQ(GetResponseChildText("<response><Value>", "Value"), "");
  EXPECT_EQ(GetResponseChildText(reply, ""), "");
  EXPECT_EQ(GetResponseChildText("", "Value"), "");
  EXPECT_EQ(GetResponseChildText(reply, "[[bad path"), "");
}

}  // namespace
