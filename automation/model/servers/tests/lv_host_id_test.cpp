/*
 * Pins down how a server's identity turns into its display text, key, log key and control-client
 * identity. A table of name, address and port combinations covers the text forms, and further
 * tests compare keys between servers and with ToHostID, then check which setters alter their
 * input.
 */
#include "automation/model/servers/lv_host_id.h"

#include <gtest/gtest.h>

#include "foundation/values/host_id/host_id.h"

namespace {

using lumivanex::LVHostID;

TEST(LVHostID, DisplayTextsKeysAndEmptiness) {
  const struct {
    const char* name;
    const char* address;
    const char* port;
    const char* text;
    const char* key;
    const char* logKey;
    bool empty;
  } cases[] = {
      {"", "10.0.0.5", "3261", " 10.0.0.5 : 3261", "10.0.0.5:3261", "10.0.0.53261", false},
      {"srv", "", "3261", " srv : 3261", "SRV:3261", "SRV3261", false},
      {"srv", "10.0.0.5", "3261", " srv ( 10.0.0.5 ) : 3261", "10.0.0.5:3261", "10.0.0.53261",
       false},
      {"", "", "", "  : ", "", "", true},
      {"srv", "", "", " srv : ", "SRV:0", "SRV", false},
      {"", "10.0.0.5", "", " 10.0.0.5 : ", "10.0.0.5:0", "10.0.0.5", true},
      {"", "", "3261", "  : 3261", "", "3261", true},
      {"node-a", "", "3261", " node-a : 3261", "NODE-A:3261", "NODE-A3261", false},
      // A name given as the address is what the server is reached by.
      {"", "node-b", "3261", " node-b : 3261", "NODE-B:3261", "node-b3261", false},
      {"", "0x0A.0.0.5", "3261", " 0x0A.0.0.5 : 3261", "10.0.0.5:3261", "0x0A.0.0.53261", false},
  };
  for (const auto& c : cases) {
    const LVHostID id(c.name, c.address, c.port);
    EXPECT_EQ(id.GetText(), c.text) << c.text;
    EXPECT_EQ(id.GetKey(), c.key) << c.text;
    EXPECT_EQ(id.GetLogKey(), c.logKey) << c.text;
    EXPECT_EQ(id.IsEmpty(), c.empty) << c.text;
  }
}

// The key is the control client's for the same server, so no two servers share one.
TEST(LVHostID, KeysAreTheControlClientsAndKeepServersApart) {
  // Without a separator both servers would read "NODE13261", since the 3 could belong to the name
  // or to the port; the colon in the key keeps them apart.
  const LVHostID node1("NODE1", "", "3261");
  const LVHostID node13("NODE13", "", "261");
  EXPECT_EQ(node1.GetKey(), "NODE1:3261");
  EXPECT_EQ(node13.GetKey(), "NODE13:261");
  EXPECT_NE(node1.GetKey(), node13.GetKey());
  EXPECT_NE(LVHostID("", "10.0.0.5", "3261").GetKey(), LVHostID("", "10.0.0.53", "261").GetKey());

  // The mix covers a name alone, a name with an address, an address alone and a name passed as the
  // address, so each way of choosing the reachable host is compared with the client's key.
  const LVHostID ids[] = {node1, node13, LVHostID("srv", "10.0.0.5", "3261"),
                          LVHostID("", "127.0.0.1", "3261"), LVHostID("", "host-x", "3262")};
  for (const LVHostID& id : ids) {
    EXPECT_EQ(id.GetKey(), id.ToHostID().GetKey()) << id.GetText();
  }
  // A name passed as the address must come out as the host name, in its given case and with no IP
  // address set.
  const HostID reached = LVHostID("", "host-x", "3262").ToHostID();
  EXPECT_EQ(reached.GetHostName(), "host-x");
  EXPECT_TRUE(reached.GetIPAddress().IsEmpty());
  EXPECT_EQ(reached.GetPort().GetPort(), 3262);
  const HostID both = LVHostID("srv", "10.0.0.5", "3261").ToHostID();
  EXPECT_EQ(both.GetHostName(), "srv");
  EXPECT_EQ(both.GetIPAddressText(), "10.0.0.5");
}

TEST(LVHostID, HostNameCaseCountsOnlyWithoutAnAddress) {
  EXPECT_EQ(LVHostID("Srv", "", "3261").GetKey(), LVHostID("sRV", "", "3261").GetKey());
  EXPECT_EQ(LVHostID("a", "10.0.0.5", "3261").GetKey(), LVHostID("b", "10.0.0.5", "3261").GetKey());
  EXPECT_NE(LVHostID("", "10.0.0.5", "3261").GetKey(), LVHostID("", "10.0.0.5", "3262").GetKey());
}

TEST(LVHostID, OnlySetHostNameUpperCases) {
  LVHostID id("node-a", "", "3261");
  EXPECT_EQ(id.GetHostName(), "node-a");
  id.SetHostName("node-b");
  EXPECT_EQ(id.GetHostName(), "NODE-B");
  // Neither value is a usable address or port, which shows that these setters store the text
  // without checking or changing it.
  id.SetAddress("Addr");
  id.SetPort("x1");
  EXPECT_EQ(id.GetAddress(), "Addr");
  EXPECT_EQ(id.GetPort(), "x1");

  const LVHostID copy(id);
  LVHostID assigned;
  assigned = id;
  const LVHostID* const others[] = {&copy, &assigned};
  for (const LVHostID* other : others) {
    EXPECT_EQ(other->GetHostName(), "NODE-B");
    EXPECT_EQ(other->GetAddress(), "Addr");
    EXPECT_EQ(other->GetPort(), "x1");
  }
}

}  // namespace
