// iSNS servers of a storage server: their wire list, their text form and the list operations.
#include <gtest/gtest.h>

#include <string>

#include "console/model/connection.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/tests/model_fixtures.h"

namespace {

using Entry = SharedPtr<iSNSServerDescriptor>;

using model_testing::ValueReply;

TEST(ServerOptionsISNSList, TheWireListGivesEntriesByAddressOrNameAndTheSameTextBack) {
  Connection connection(false);
  connection.SetISNSServers(ValueReply("10.0.0.5:3205,isns.lab:3205"));
  const Connection::ISNSServers& servers = *connection.GetISNSServers();
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0]->GetAddress().GetValueText(), "10.0.0.5");
  EXPECT_EQ(servers[0]->GetName(), "");
  EXPECT_EQ(servers[1]->GetName(), "isns.lab");
  EXPECT_TRUE(servers[1]->GetAddress().IsEmpty());
  EXPECT_EQ(servers[0]->ToText() + "," + servers[1]->ToText(), "10.0.0.5:3205,isns.lab:3205");

  const struct {
    const char* wire;
    std::size_t entries;
  } cases[] = {{"", 0}, {"nocolon", 0}, {",", 0}, {":3205", 0}, {"10.0.0.5:", 0}, {"isns.lab:", 1}, {"a:1,,b:2", 2}};
  for (const auto& c : cases) {
    connection.SetISNSServers(ValueReply(c.wire));
    EXPECT_EQ(connection.GetISNSServers()->size(), c.entries) << c.wire;
  }
}

TEST(ServerOptionsISNSList, EntriesMatchByNameWithoutCaseAndByAddress) {
  const iSNSServerDescriptor byName("isns.Lab", "3205");
  const iSNSServerDescriptor byAddress("10.0.0.5", "3205");
  const struct {
    const iSNSServerDescriptor* entry;
    const char* text;
    const char* port;
    bool matches;
  } cases[] = {
      {&byName, "ISNS.lab", "3205", true},  {&byName, "isns.lab", "3206", false},
      {&byName, "other", "3205", false},    {&byAddress, "10.0.0.5", "3205", true},
      {&byAddress, "10.0.0.6", "3205", false}, {&byAddress, "10.0.0.5", "0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entry->Matches(c.text, c.port), c.matches) << c.text << ":" << c.port;
  EXPECT_TRUE(byName.IsSame(&byName));
  EXPECT_FALSE(byName.IsSame(nullptr));
  EXPECT_TRUE(iSNSServerDescriptor("10.0.0.5", "0").IsEmpty()) << "an address without a port";
  EXPECT_FALSE(iSNSServerDescriptor("isns.lab", "0").IsEmpty()) << "a name without a port";
  EXPECT_TRUE(iSNSServerDescriptor().IsEmpty());
}

TEST(ServerOptionsISNSList, AddAndRemoveKeepOneOfEachServer) {
  iSNSServers list;
  AddISNSServer(&list, Entry(new iSNSServerDescriptor("isns.lab", "3205")));
  AddISNSServer(&list, Entry(new iSNSServerDescriptor("ISNS.LAB", "3205")));
  AddISNSServer(&list, Entry(new iSNSServerDescriptor("isns.lab", "3206")));
  AddISNSServer(&list, Entry());
  AddISNSServer(nullptr, Entry(new iSNSServerDescriptor("x", "1")));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(RemoveISNSServer(&list, Entry(new iSNSServerDescriptor("Isns.Lab", "3205"))));
  EXPECT_FALSE(RemoveISNSServer(&list, Entry(new iSNSServerDescriptor("isns.lab", "3205"))));
  EXPECT_FALSE(RemoveISNSServer(&list, Entry()));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->ToText(), "isns.lab:3206");
}

}  // namespace
