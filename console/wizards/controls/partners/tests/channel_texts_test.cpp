// The texts in which the mirrored-device wizards pass nodes and channels between their steps:
// each written form beside its input, and the parsing of the saved selection state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/wizards/controls/partners/channel_texts.h"
#include "foundation/network/address_text.h"

namespace {

using namespace channel_texts;

// A type is one character, and the pair of them decides the channel. In the table '1' with '1' or
// '8' allows sync in either order and '8' with '8' allows neither, while a '2' on either side is
// enough for async, even beside '0'.
TEST(PartnerHostsChannelTexts, NodeTypeCodesAndTheChannelsTheyAllow) {
  EXPECT_EQ(NodeTypeCode("1"), '1');
  EXPECT_EQ(NodeTypeCode("8"), '8');
  EXPECT_EQ(NodeTypeCode("12"), '0') << "two characters";
  EXPECT_EQ(NodeTypeCode(""), '0');

  const struct {
    char first, second;
    bool sync, async;
  } pairs[] = {{'1', '1', true, false}, {'1', '8', true, false}, {'8', '1', true, false},
               {'8', '8', false, false}, {'1', '2', false, true}, {'2', '2', false, true},
               {'0', '1', false, false}, {'4', '1', false, false}, {'2', '0', false, true}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(AllowsSyncChannel(pair.first, pair.second), pair.sync) << pair.first << pair.second;
    EXPECT_EQ(AllowsAsyncChannel(pair.first, pair.second), pair.async) << pair.first << pair.second;
  }
}

// Entry "0" is the added node. The first map writes each entry with its own type; the second
// leaves "0" out and gives the others the type of "0", so p2 is 2 in the first map and 1 in the
// second.
TEST(PartnerHostsChannelTexts, TheTwoNodeTypeMaps) {
  const std::vector<NodeTypeEntry> nodes = {{"0", '1'}, {"1", '1'}, {"2", '2'}};
  EXPECT_EQ(ReplicationNodeTypeMap(nodes), "#p0=1;#p1=1;#p2=2");
  EXPECT_EQ(CurrentNodeTypeMap(nodes), "#p1=1;#p2=1") << "each entry with the added node's type";

  const std::vector<NodeTypeEntry> alone = {{"0", '8'}};
  EXPECT_EQ(ReplicationNodeTypeMap(alone), "#p0=8");
  EXPECT_EQ(CurrentNodeTypeMap(alone), "") << "no existing node";
  EXPECT_EQ(ReplicationNodeTypeMap({}), "");
}

// Colons join the parts of one channel, commas the channels of one partner and semicolons the
// partners. Asynchronous channels have no list kind of their own: they go under "sync".
TEST(PartnerHostsChannelTexts, DescriptorsAndPerPartnerLists) {
  EXPECT_EQ(ChannelDescriptor("192.168.10.5", kSyncChannel, "3260", 1), "192.168.10.5:sync:3260:1");
  EXPECT_EQ(PartnerListKind(kAsyncChannel), "sync");
  EXPECT_EQ(PartnerListKind(kHeartbeatChannel), "heartbeat");

  // An id that is empty or below 1 gives partner number 1, so "0", "" and "-3" all end at the same
  // partner as "1".
  const struct {
    const char* id;
    int number;
  } ids[] = {{"0", 1}, {"1", 1}, {"7", 7}, {"", 1}, {"-3", 1}};
  for (const auto& id : ids) EXPECT_EQ(PartnerNumber(id.id), id.number) << id.id;

  const std::vector<PartnerChannels> partners = {
      {2, {"192.168.10.5:sync:3260:1", "192.168.11.5:heartbeat:3260:1"}}, {3, {}}};
  EXPECT_EQ(PartnerInterfaceList(partners),
            "#p2=192.168.10.5:sync:3260:1,192.168.11.5:heartbeat:3260:1;#p3=")
      << "a partner without channels keeps its entry";
  EXPECT_EQ(PartnerInterfaceList({}), "");
}

TEST(PartnerHostsChannelTexts, TheEarlierChoiceKeyIsMatchedInLowerCaseOnly) {
  EXPECT_EQ(EarlierChoiceKey("10.0.0.5", "NodeA"), ";10.0.0.5#nodea$");
  EXPECT_TRUE(IsChosenEarlier(";10.0.0.9#nodeb$;10.0.0.5#nodea$", "10.0.0.5", "NodeA"));
  EXPECT_FALSE(IsChosenEarlier(";10.0.0.5#NodeA$", "10.0.0.5", "NodeA"))
      << "the text holds the host in upper case";
  EXPECT_FALSE(IsChosenEarlier(";10.0.0.55#nodea$", "10.0.0.5", "NodeA"));
  EXPECT_FALSE(IsChosenEarlier("", "10.0.0.5", "NodeA"));
}

// Rows are parted by '$' and their fields by commas: host, network, then one digit for each of the
// three boxes. Row order is kept.
TEST(PartnerHostsChannelTexts, TheSavedSelectionStateWrittenAndReadBack) {
  const std::vector<InterfaceSelection> rows = {{"node1", "192.168.10.0", true, false, false},
                                                {"node3", "10.0.0.0", false, false, false},
                                                {"node2", "192.168.10.0", true, false, false}};
  EXPECT_EQ(FormatSelectionState(rows), "node1,192.168.10.0,1,0,0$node2,192.168.10.0,1,0,0")
      << "a row without a checked box is left out";
  EXPECT_EQ(FormatSelectionState({}), "");

  const struct {
    const char* state;
    std::vector<InterfaceSelection> rows;
  } cases[] = {
      {"h,10.0.0.0,1,0,1", {{"h", "10.0.0.0", true, false, true}}},
      {"h,10.0.0.0,1,0", {{"h", "10.0.0.0", false, false, false}}},
      {"h,10.0.0.0,0,1,0$g,10.1.0.0,1,1,1",
       {{"h", "10.0.0.0", false, true, false}, {"g", "10.1.0.0", true, true, true}}},
      {"h", {{"h", "", false, false, false}}},
      {"h,10.0.0.0", {{"h", "10.0.0.0", false, false, false}}},
      {"h,10.0.0.0,2,1,x", {{"h", "10.0.0.0", false, true, false}}},
      {"", {}},  // what a list without a checked box saved
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSelectionState(c.state), c.rows) << c.state;
}

TEST(PartnerHostsChannelTexts, NetworksTheirListsAndSessionCounts) {
  EXPECT_EQ(GetNetworkAddress("172.16.9.9", "255.255.0.0"), "172.16.0.0");
  EXPECT_EQ(GetNetworkAddress("192.168.10.5", "255.255.255.0"), "192.168.10.0");

  // While it is built the list ends each entry with a comma. The third call repeats the first
  // network and must leave the text as it is.
  std::string list;
  AppendNetwork(list, "192.168.10.0");
  AppendNetwork(list, "10.0.0.0");
  AppendNetwork(list, "192.168.10.0");
  EXPECT_EQ(list, "192.168.10.0,10.0.0.0,");
  // A network is in the list only as a whole entry, never as a piece of another's text.
  const struct {
    const char* list;
    const char* network;
    const char* after;
  } appends[] = {{"110.0.0.0,", "10.0.0.0", "110.0.0.0,10.0.0.0,"},
                 {"10.0.0.10,", "10.0.0.1", "10.0.0.10,10.0.0.1,"},
                 {"10.0.0.1,", "0.0.0.1", "10.0.0.1,0.0.0.1,"},
                 {"10.0.0.0,110.0.0.0,", "110.0.0.0", "10.0.0.0,110.0.0.0,"}};
  for (const auto& append : appends) {
    std::string kept = append.list;
    AppendNetwork(kept, append.network);
    EXPECT_EQ(kept, append.after) << append.list << " + " << append.network;
  }
  // The stored form is the built list without its last comma; an empty list has none to lose.
  EXPECT_EQ(StoredNetworkList(list), "192.168.10.0,10.0.0.0");
  EXPECT_EQ(StoredNetworkList(""), "");

  // A speed of exactly 1000000000 still gives one session, as do 0 and -1; the larger count comes
  // somewhere above that, at 2000000000 at the latest.
  const struct {
    int64_t speed;
    const char* sessions;
  } speeds[] = {{2000000000, "16"}, {1000000000, "1"}, {-1, "1"}, {0, "1"}};
  for (const auto& speed : speeds) EXPECT_EQ(SessionCount(speed.speed), speed.sessions) << speed.speed;
}

}  // namespace
