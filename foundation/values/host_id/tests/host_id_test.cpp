#include "foundation/values/host_id/host_id.h"

#include <gtest/gtest.h>

namespace {

TEST(HostIdKey, SeparatesTheHostFromThePort) {
  struct Case {
    HostID host;
    const char* key;
  };
  const Case cases[] = {
      {HostID("10.0.0.5", "3261"), "10.0.0.5:3261"},
      {HostID("srv01", "3261"), "SRV01:3261"},  // the key upper-cases a name
      {HostID("NODE1", "", "3261"), "NODE1:3261"},
      {HostID("NODE13", "", "261"), "NODE13:261"},
      {HostID("name", "10.0.0.5", "3262"), "10.0.0.5:3262"},  // an address wins over a name
      {HostID(), ":0"},  // no address: the (empty) name
  };
  for (const Case& c : cases) EXPECT_EQ(c.host.GetKey(), c.key) << c.host.GetValueText();
  // Joined without a separator these two would share one key ("NODE13261").
  EXPECT_NE(HostID("NODE1", "3261").GetKey(), HostID("NODE13", "261").GetKey());
}

TEST(HostIdIdentity, ComparesAndShowsAsTheConsoleDoes) {
  const HostID named_address("NODE1", "10.0.0.5", "3261");
  EXPECT_TRUE(named_address.IsEqual(HostID("node-b", "10.0.0.5", "3261")));
  EXPECT_TRUE(HostID("NODE1", "3261").IsEqual(HostID("node1", "3261")));
  EXPECT_FALSE(HostID("NODE1", "3261").IsEqual(named_address));
  EXPECT_FALSE(named_address.IsEqual(HostID("NODE1", "10.0.0.5", "3262")));

  EXPECT_EQ(named_address.GetValueText(), " NODE1 ( 10.0.0.5 ) : 3261");
  EXPECT_EQ(HostID("10.0.0.5", "3261").GetValueText(), " 10.0.0.5 : 3261");
  EXPECT_EQ(HostID("NODE1", "3261").GetValueText(), " NODE1 : 3261");
  EXPECT_EQ(HostID().GetValueText(), " 0.0.0.0 : 0");

  EXPECT_TRUE(HostID("", "10.0.0.5", "0").IsEmpty());
  EXPECT_FALSE(HostID("", "10.0.0.5", "3261").IsEmpty());
  EXPECT_FALSE(HostID("n", "", "").IsEmpty());

  HostID renamed;
  renamed.SetHostName("node1");
  EXPECT_EQ(renamed.GetHostName(), "NODE1");
  EXPECT_EQ(HostID("node1", "", "1").GetHostName(), "node1");
}

}  // namespace
