/*
 * Checks the pairs that describe a device and its partners, the parsing of interface lists and the
 * probing of partner interfaces. The first test fills a FakeDevice, has its information written
 * into a byte area and decodes that area with ReadAnswer to compare single pairs by index. The
 * second runs list texts through the parser, and the third connects to real sockets on the
 * loopback address. The tests share no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mirror_plugin/control/device_info_pairs.h"
#include "mirror_plugin/control/interface_requests.h"
#include "mirror_plugin/control/tests/fake_device.h"
#include "platform/os/net.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

TEST(DeviceInfoPairsTest, DeviceAndPartnerPairsComeInTheirOrder) {
  FakeDevice device;
  device.information.serial_id = "SER";
  device.information.cache_mode = 2;
  std::vector<uint8_t> area(8192);
  // Carries the area's size in and the written length out, so it is set again before each call.
  uint32_t length = static_cast<uint32_t>(area.size());
  ASSERT_EQ(WriteDeviceInfoPairs(device, area.data(), &length), ssc::kStatusSuccess);
  auto pairs = ssc::ReadAnswer(area.data(), length);
  ASSERT_TRUE(pairs);
  // Indexes 0 to 38 are the device's own pairs; partner pairs start at 39.
  ASSERT_EQ(pairs->size(), 39u);
  EXPECT_EQ((*pairs)[0], (std::pair<std::string, std::string>{"ha_serialid_string", "SER"}));
  EXPECT_EQ((*pairs)[34], (std::pair<std::string, std::string>{"CacheMode", "none"}));
  EXPECT_EQ((*pairs)[37], (std::pair<std::string, std::string>{"ha_partner_nodes_count", "0"}));

  PartnerInformation partner;
  partner.target_name = "iqn.partner";
  partner.sync_channels = {{"10.0.0.2", 3260, 1, 1}, {"10.0.1.2", 3261, 2, 0}};
  partner.auth_chap_type = 2;
  partner.auth_chap_password = "****************";  // the device stars the secrets
  partner.auth_mutual_chap_secret = "**************";
  device.information.partners = {partner, partner};
  length = static_cast<uint32_t>(area.size());
  ASSERT_EQ(WriteDeviceInfoPairs(device, area.data(), &length), ssc::kStatusSuccess);
  pairs = ssc::ReadAnswer(area.data(), length);
  ASSERT_TRUE(pairs);
  // Each partner adds 22 pairs: 39 + 2 * 22 = 83, with the first partner at 39 to 60 and the
  // second at 61 to 82.
  ASSERT_EQ(pairs->size(), 83u);
  EXPECT_EQ((*pairs)[37].second, "2");
  EXPECT_EQ((*pairs)[39], (std::pair<std::string, std::string>{"ha_partner_node1_target_name",
                                                                "iqn.partner"}));
  EXPECT_EQ((*pairs)[43], (std::pair<std::string, std::string>{
                              "ha_partner_node1_sync_channels", "10.0.0.2$3260$1;10.0.1.2$3261$0"}));
  EXPECT_EQ((*pairs)[44].second, "Empty");
  EXPECT_EQ((*pairs)[56].second, "MutualChap");
  EXPECT_EQ((*pairs)[58].second, "****************");
  EXPECT_EQ((*pairs)[82], (std::pair<std::string, std::string>{
                              "ha_partner_node2_auth_mutual_chap_secret", "**************"}));

  // Too small an area for the texts: twice its length is asked for.
  length = 1500;
  // The limit is the length passed in, not the 8192 bytes the vector really has.
  EXPECT_EQ(WriteDeviceInfoPairs(device, area.data(), &length), ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 3000u);
}

TEST(InterfaceListTest, RecordsNeedAllTheirFields) {
  struct Case {
    const char* text;
    ssc::Status status;
    size_t records;
  };
  // A record has ten fields divided by semicolons, and a dollar sign divides records. Nine fields
  // are refused, but nine and a closing semicolon pass, as the tenth is then present and empty.
  // The loopback record is skipped without an error. In the list of two, the short second record
  // fails the parse while the first stays in the output.
  const Case cases[] = {
      {"10.0.0.1;255.255.255.0;10.0.0.254;10.0.0.253;10.0.0.252;1;3260;1000;1500;7", 0, 1},
      {"10.0.0.1;255.255.255.0;10.0.0.254;10.0.0.253;10.0.0.252;1;3260;1000;1500", 0xC000000D, 0},
      {"10.0.0.1;255.255.255.0;10.0.0.254;10.0.0.253;10.0.0.252;1;3260;1000;1500;", 0, 1},
      {"127.0.0.1;255.0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;0;3260;0;0;0", 0, 0},
      {"10.0.0.1;255.255.255.0;;;;0;3260;0;0;0$10.0.0.2;1", 0xC000000D, 1},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<InterfaceRecord> records;
    EXPECT_EQ(ParseInterfaceList(c.text, &records), c.status) << c.text;
    EXPECT_EQ(records.size(), c.records) << c.text;
  }
  std::vector<InterfaceRecord> one;
  ParseInterfaceList("10.0.0.1;255.255.255.0;10.0.0.254;10.0.0.253;10.0.0.252;1;3260;1000;1500;7",
                     &one);
  EXPECT_EQ(one[0].dhcp, (std::array<uint8_t, 4>{10, 0, 0, 253}));
  EXPECT_EQ(one[0].gateway, (std::array<uint8_t, 4>{10, 0, 0, 252}));
  EXPECT_EQ(one[0].mtu, 1500u);
  EXPECT_EQ(one[0].last, 7u);
}

TEST(InterfaceProbeTest, OnlyInterfacesThatAcceptAConnectionCount) {
  os::Socket listener;
  ASSERT_EQ(listener.Create(os::SocketKind::kStream), os::kErrorSuccess);
  ASSERT_EQ(listener.Listen(*os::ParseIpv4("127.0.0.1"), 0, 4), os::kErrorSuccess);
  os::Socket closed;
  ASSERT_EQ(closed.Create(os::SocketKind::kStream), os::kErrorSuccess);
  ASSERT_EQ(closed.Listen(*os::ParseIpv4("127.0.0.1"), 0, 1), os::kErrorSuccess);
  // Read before Close; afterwards the port has no listener, so a connection to it is refused.
  const uint16_t closed_port = closed.LocalPort();
  closed.Close();

  InterfaceRecord local;
  local.address = {127, 0, 0, 1};
  local.net_mask = {255, 0, 0, 0};
  InterfaceRecord refusing = local;
  refusing.port = closed_port;
  InterfaceRecord accepting = local;
  accepting.port = listener.LocalPort();
  accepting.address = {127, 0, 0, 1};
  EXPECT_EQ(ProbeInterfacePairs({local}, {refusing, accepting}), (std::vector<uint32_t>{1}));
  InterfaceRecord other = local;
  other.address = {192, 168, 7, 1};
  other.net_mask = {255, 255, 255, 0};
  EXPECT_EQ(ProbeInterfacePairs({other}, {accepting}), (std::vector<uint32_t>{0xFFFF0000u}));
}

}  // namespace
}  // namespace duplane::testing
