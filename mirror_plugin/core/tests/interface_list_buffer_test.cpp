// The interface-list buffers by their versions: what each version carries back, whole records
// only, no host name in version 1, an unknown version leaving the entries alone, and the
// control list's one port.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/interface_list_buffer.h"

namespace duplane {
namespace {

InterfaceRecord FullRecord(uint8_t seed) {
  InterfaceRecord r;
  r.address = {10, 0, 0, seed};
  r.net_mask = {255, 255, 255, 0};
  r.dns = {10, 0, 1, seed};
  r.gateway = {10, 0, 2, seed};
  r.dhcp = {10, 0, 3, seed};
  r.flag = 1;
  r.port = 3260u + seed;
  r.speed = (uint64_t{1} << 33) + seed;
  r.mtu = 9000;
  return r;
}

NodeInterfaces TwoInterfaces() {
  NodeInterfaces list;
  list.host_name = "node-a";
  list.interfaces = {FullRecord(1), FullRecord(2)};
  return list;
}

// What a version carries of a record: the rest reads back 0.
InterfaceRecord Carried(const InterfaceRecord& full, uint32_t version) {
  InterfaceRecord r;
  r.address = full.address;
  if (version >= 2) {
    r.net_mask = full.net_mask;
    r.port = full.port;
    r.speed = full.speed;
  }
  if (version == 3) {
    r.dns = full.dns;
    r.gateway = full.gateway;
    r.dhcp = full.dhcp;
    r.flag = full.flag;
    r.mtu = full.mtu;
  }
  return r;
}

bool Same(const InterfaceRecord& a, const InterfaceRecord& b) {
  return a.address == b.address && a.net_mask == b.net_mask && a.dns == b.dns &&
         a.gateway == b.gateway && a.dhcp == b.dhcp && a.flag == b.flag && a.port == b.port &&
         a.speed == b.speed && a.mtu == b.mtu;
}

TEST(InterfaceListBuffer, EachVersionCarriesItsFieldsInWholeRecords) {
  struct Case {
    uint32_t version;
    size_t size;  // of the buffer, before the trailing bytes
    std::string host_name;
  };
  const Case cases[] = {
      {1, 2 * 4, ""},
      {2, 7 + 2 * 20, "node-a"},
      {3, 7 + 2 * 37, "node-a"},
  };
  const NodeInterfaces sent = TwoInterfaces();
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    std::vector<uint8_t> buffer = InterfaceListBuffer(sent, static_cast<uint16_t>(c.version));
    ASSERT_EQ(buffer.size(), c.size);
    // A rest shorter than a record at the end is not an interface.
    buffer.insert(buffer.end(), {0xAA, 0xBB, 0xCC});
    NodeInterfaces read;
    read.host_name = "before";
    LoadInterfaceList(buffer.data(), buffer.size(), c.version, &read);
    EXPECT_EQ(read.level, c.version);
    EXPECT_EQ(read.host_name, c.version == 1 ? "before" : c.host_name);
    ASSERT_EQ(read.interfaces.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_TRUE(Same(read.interfaces[k], Carried(sent.interfaces[k], c.version))) << k;
    }
  }
}

TEST(InterfaceListBuffer, AnotherVersionLeavesTheEntriesAsTheyWere) {
  const std::vector<uint8_t> buffer = InterfaceListBuffer(TwoInterfaces(), 3);
  NodeInterfaces read;
  read.interfaces = {FullRecord(7)};
  LoadInterfaceList(buffer.data(), buffer.size(), 4, &read);
  EXPECT_EQ(read.level, 4u);
  ASSERT_EQ(read.interfaces.size(), 1u);
  EXPECT_TRUE(Same(read.interfaces[0], FullRecord(7)));
}

TEST(InterfaceListBuffer, EveryControlInterfaceCarriesTheOnePort) {
  const std::vector<uint8_t> buffer = ControlInterfaceListBuffer(TwoInterfaces());
  ASSERT_EQ(buffer.size(), 7u + 4 + 2 * 4);
  struct Case {
    size_t length;
    size_t interfaces;
  };
  // The whole list, one address short of its end, the port alone, the port cut.
  for (const Case& c : {Case{buffer.size(), 2}, Case{buffer.size() - 1, 1}, Case{7 + 4 + 3, 0},
                        Case{7 + 2, 0}}) {
    NodeInterfaces read;
    LoadControlInterfaceList(buffer.data(), c.length, 1, &read);
    EXPECT_EQ(read.level, 1u);
    EXPECT_EQ(read.host_name, "node-a");
    ASSERT_EQ(read.interfaces.size(), c.interfaces) << c.length;
    for (size_t k = 0; k < c.interfaces; ++k) {
      EXPECT_EQ(read.interfaces[k].address, TwoInterfaces().interfaces[k].address);
      EXPECT_EQ(read.interfaces[k].port, 3261u);  // the first interface's
    }
  }
}

}  // namespace
}  // namespace duplane
