/*
 * Checks how node descriptions are read from name and value pairs, where a value is a list such as
 * "#p0=1;#p1=2" with one item per node number. The helper Parse hands a whole set of pairs to
 * Lv_Partner_Info::Parse, which merges the lists by node and returns the nodes in number order;
 * ParseField does one list into a map keyed by node number. Error 87 stands for a missing pair or
 * an unknown field, and 13 for a text that cannot be read. The last tests cover what reaches the
 * log, the Valid checks and the names of authentication types.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The eight pairs every description list needs, for nodes 0 and 1.
Pairs RequiredPairs() {
  // Tests change these pairs by position: 1 is the priority, 2 the addresses, 5 the password, and
  // the last is removed to make a required pair missing. Keep the order when editing. The items of
  // some lists name node 1 before node 0, so sorting by node is tested as well.
  return {{"PartnerTargetName", "#p0=iqn.local;#p1=iqn.partner"},
          {"priority", "#p1=2;#p0=1"},
          {"PartnerIP", "#p1=127.1.0.2:sync:3260:1,127.1.0.2:heartbeat:3260:2"},
          {"AuthChapType", "#p0=None;#p1=chap"},
          {"AuthChapLogin", "#p1=user"},
          {"AuthChapPassword", "#p1=0bc2VjcmV0"},
          {"AuthMChapName", ""},
          {"AuthMChapSecret", ""}};
}

uint32_t Parse(const Pairs& pairs, std::vector<Lv_Partner_Info>& out) {
  std::vector<ssc::NameValuePair> raw;
  // The raw pairs only point into the strings of the argument. The loop must bind by reference,
  // since pointers into a copy would dangle after each turn.
  for (const auto& [name, value] : pairs) raw.push_back({name.c_str(), value.c_str()});
  return Lv_Partner_Info::Parse(raw.data(), static_cast<uint32_t>(raw.size()), out);
}

TEST(PartnerTextTest, ParsesEveryNodeInNodeOrder) {
  std::vector<Lv_Partner_Info> nodes;
  Pairs pairs = RequiredPairs();
  pairs.push_back({"NodeType", "#p7=2"});
  // An item is split at its first equals sign, so the second one stays in the path.
  pairs.push_back({"JournalStorages", "#p0=C:\\journal=a"});
  pairs.push_back({"tasks", "#p0=1:86400:0:0:0"});
  ASSERT_EQ(Parse(pairs, nodes), 0u);
  // Nodes 0, 1 and 7 give three entries: the numbers order the result but are not indexes, and the
  // gap is not filled.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].target_name, "iqn.local");
  EXPECT_EQ(nodes[0].priority, 1u);
  EXPECT_EQ(nodes[0].journal_storages, "C:\\journal=a");
  EXPECT_EQ(nodes[0].tasks, "1:86400:0:0:0");
  EXPECT_EQ(nodes[1].priority, 2u);
  EXPECT_EQ(nodes[1].auth_type, 1u);
  EXPECT_STREQ(nodes[1].chap_login, "user");
  // The prefix 0b marks a Base64 value, and c2VjcmV0 decodes to "secret".
  EXPECT_STREQ(nodes[1].chap_password, "secret");
  // The one PartnerIP item held two channels separated by a comma. The word after the address
  // decides the list, so each list gets one.
  ASSERT_EQ(nodes[1].sync_channels.size(), 1u);
  ASSERT_EQ(nodes[1].heartbeat_channels.size(), 1u);
  EXPECT_STREQ(nodes[1].sync_channels[0].partner_address, "127.1.0.2");
  EXPECT_STREQ(nodes[1].sync_channels[0].local_address, "0.0.0.0");
  EXPECT_EQ(nodes[1].sync_channels[0].partner_port, 3260);
  EXPECT_EQ(nodes[1].heartbeat_channels[0].priority, 2);
  // Node 7 is named by no target name item: a fresh description of type 2.
  EXPECT_EQ(nodes[2].target_name, "");
  EXPECT_EQ(nodes[2].node_type, 2u);
}

TEST(PartnerTextTest, MissingPairsAndMalformedTexts) {
  std::vector<Lv_Partner_Info> nodes;
  EXPECT_EQ(Parse({}, nodes), 87u);
  Pairs without_secret = RequiredPairs();
  // This drops AuthMChapSecret, whose value was empty anyway. A required pair may be empty but it
  // must be there.
  without_secret.pop_back();
  EXPECT_EQ(Parse(without_secret, nodes), 87u);

  struct Case {
    const char* name;
    const char* value;
  };
  // Each text replaces or joins an otherwise correct set, so it alone causes the refusal. The
  // channel kind is matched by case, a trailing comma or semicolon is an error, and node number
  // 4294967295 is refused although it fits 32 bits.
  const Case malformed[] = {
      {"PartnerIP", "#p0=127.1.0.2:other:3260:1"},
      {"PartnerIP", "#p0=0.0.0.0:sync:3260:1"},
      {"PartnerIP", "#p0=255.255.255.255:sync:3260:1"},
      {"PartnerIP", "#p0=127.1.0.2:sync:3260:1,"},
      {"PartnerIP", "#p0=127.1.0.2:Sync:3260:1"},
      {"PartnerIP", "#p0=127.1.0.2:sync:3260"},
      {"AuthChapType", "#p0=Kerberos"},
      {"AuthChapLogin", "#p0=0bQ"},
      {"Priority", "#p0"},
      {"Priority", "#q0=1"},
      {"Priority", "#p0=1;"},
      {"Priority", "#p4294967295=1"},
      {"PartnerTargetName", "#p0="},
      // Numbers too large for their field are malformed, never wrapped into another value.
      {"PartnerTargetName", "#p0=iqn.local;#p18446744073709551617=iqn.x"},
      {"Priority", "#p4294967296=1"},
      {"Priority", "#p0=1;#p1=4294967296"},
      {"PartnerIP", "#p1=127.1.0.2:sync:65536:1"},
      {"PartnerIP", "#p1=127.1.0.2:sync:3260:65537"},
      {"NodeType", "#p1=4294967297"},
      {"Replicator", "#p1=99999999999"},
      {"LUN", "#p1=4294967296"},
      {"NodeFlags", "#p1=18446744073709551616"},
      {"SnapshotMapping", "#p1=18446744073709551616"},
  };
  for (const Case& c : malformed) {
    Pairs pairs = RequiredPairs();
    bool replaced = false;
    for (auto& pair : pairs) {
      // Names are compared without case, as "Priority" here has to find "priority" in the set. A
      // miss would add a second pair instead of replacing the first.
      if (strcasecmp(pair.first.c_str(), c.name) == 0) {
        pair.second = c.value;
        replaced = true;
      }
    }
    // Optional names such as LUN or NodeFlags are not in the required set and are appended.
    if (!replaced) pairs.push_back({c.name, c.value});
    EXPECT_EQ(Parse(pairs, nodes), 13u) << c.name << " " << c.value;
  }
  // The same list went through every refused call, so a failed parse leaves no partial nodes
  // behind.
  EXPECT_TRUE(nodes.empty());

  // The largest numbers that fit are read as they are.
  Pairs largest = RequiredPairs();
  largest[1].second = "#p1=4294967295;#p0=1";
  largest[2].second = "#p1=127.1.0.2:sync:65535:65535";
  largest.push_back({"NodeFlags", "#p1=18446744073709551615"});
  // 4294967294 is the highest node number accepted, one below the refused one. It sorts last and
  // becomes the third entry.
  largest.push_back({"LUN", "#p4294967294=4294967295"});
  ASSERT_EQ(Parse(largest, nodes), 0u);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].priority, 4294967295u);
  EXPECT_EQ(nodes[1].sync_channels[0].partner_port, 65535);
  EXPECT_EQ(nodes[1].sync_channels[0].priority, 65535);
  EXPECT_EQ(nodes[1].node_flags, 18446744073709551615ull);
  EXPECT_EQ(nodes[2].lun, 4294967295u);
}

// Calls ParseField directly on one map, so each successful value replaces the login that the
// previous one left for node 0.
TEST(PartnerTextTest, CredentialsAsTextAndBinaryValues) {
  std::map<uint32_t, Lv_Partner_Info> nodes;
  const uint32_t login = Lv_Partner_Info::kFieldChapLogin;
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, "#p0=0bQUJD", nodes), 0u);
  EXPECT_STREQ(nodes[0].chap_login, "ABC");
  // Padding is accepted: QUI= gives two bytes. The shorter value must be terminated again, or the
  // C of the former ABC would still follow.
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, "#p0=0bQUI=", nodes), 0u);
  EXPECT_STREQ(nodes[0].chap_login, "AB");
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, "#p0=0b", nodes), 0u);
  EXPECT_STREQ(nodes[0].chap_login, "");
  // Three characters without padding are not a whole Base64 group, so the value is malformed.
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, "#p0=0bQUJ", nodes), 13u);
  // 344 characters are 86 groups of four and decode to 258 bytes, which fit. One character more is
  // refused.
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, ("#p0=0b" + std::string(344, 'A')).c_str(), nodes),
            0u);
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, ("#p0=0b" + std::string(345, 'A')).c_str(), nodes),
            13u);
  // Plain text needs room for its terminator: 259 characters are accepted and 260 are not.
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, ("#p0=" + std::string(259, 'u')).c_str(), nodes),
            0u);
  EXPECT_EQ(std::string(nodes[0].chap_login), std::string(259, 'u'));
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, ("#p0=" + std::string(260, 'u')).c_str(), nodes),
            13u);
  // An empty list names no node and is correct, which is how a pair can be present without a
  // value.
  EXPECT_EQ(Lv_Partner_Info::ParseField(login, "", nodes), 0u);
  // 3 is not a field number, so the call fails with 87 before the text matters.
  EXPECT_EQ(Lv_Partner_Info::ParseField(3, "#p0=1", nodes), 87u);
}

TEST(PartnerTextTest, SecretsNeverReachTheLog) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger scope(&logger);
  std::vector<Lv_Partner_Info> nodes;
  Pairs pairs = RequiredPairs();
  // The first item is well formed and the second lacks its value. The parse fails with the
  // password already in hand, which is where an error line quoting the list would leak it.
  pairs[5].second = "#p1=topsecret;#p2";
  EXPECT_EQ(Parse(pairs, nodes), 13u);
  for (const std::string& line : logger.lines()) {
    EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
  }
}

// Repairs one fault at a time: each step sets what the previous failure lacked, until every check
// passes. A change of node type then brings in a check that did not apply before.
TEST(PartnerInfoTest, ValidChecksInOrderAndAuthTypes) {
  Lv_Partner_Info info("iqn.partner");
  EXPECT_FALSE(info.Valid(kCheckAll));  // no priority
  info.priority = 1;
  EXPECT_FALSE(info.Valid(kCheckAll));  // no synchronisation channel
  // An empty channel is enough, because the check looks for the presence of a channel and not at
  // its address.
  info.sync_channels.emplace_back();
  EXPECT_FALSE(info.Valid(kCheckAll));  // no heartbeat channel
  EXPECT_TRUE(info.Valid(kCheckAll & ~kCheckHeartbeatChannel));
  info.heartbeat_channels.emplace_back();
  EXPECT_TRUE(info.Valid(kCheckAll));
  // The replicator is still unset and matters only now that the node is a replica.
  info.node_type = kAsyncReplica;
  EXPECT_FALSE(info.Valid(kCheckAll));  // no replicator
  info.node_type = 3;
  EXPECT_FALSE(info.Valid(kCheckNodeType));
  EXPECT_FALSE(Lv_Partner_Info().Valid(kCheckTargetName));

  uint32_t type = 9;
  // Names match without regard to case: "mutualchap" is 2 and "NONE" is 0.
  EXPECT_EQ(ParseAuthChapType("mutualchap", &type), 0u);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(ParseAuthChapType("NONE", &type), 0u);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(ParseAuthChapType("basic", &type), 87u);
  EXPECT_EQ(type, 0u);
}

}  // namespace
}  // namespace duplane
