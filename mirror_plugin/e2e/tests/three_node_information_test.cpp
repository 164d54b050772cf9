// What a console reads of a mirrored device over three nodes through the control protocol:
// the information document of every node with both partners and their channels and CHAP
// values, which no log holds; the actions each node offers, in step and with a partner gone;
// the disks of every node, a gone partner's left empty; and a device grown on every node, once
// a reserve has made room for it; and a device with a write-back cache, which goes to
// write-through once no partner is in step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/storage_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::StorageNodes;

using test_support::MirrorNodes;

constexpr uint64_t kInformationImageMib = 16;
constexpr char kPartnerLogin[] = "iqn.2026-12.local.lumivane:partner-login";
constexpr char kPartnerSecret[] = "partner-chap-secret-3n";
constexpr char kHostOfGonePartner[] = "<host_name/>";

// `text` with every run of white space made one space: the reply's lines arrive joined.
std::string OneSpaced(const std::string& text) {
  std::istringstream words(text);
  std::string word, joined;
  while (words >> word) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The action records of an "AvailableActions" answer: each name with what follows it
// ("available:yes", or "available:no,errorsource:...,errorIDS:KEY").
std::vector<std::pair<std::string, std::string>> Actions(const std::string& reply) {
  std::vector<std::pair<std::string, std::string>> actions;
  std::istringstream words(reply);
  std::string word;
  while (words >> word) {
    if (word.rfind("name:", 0) != 0) {
      if (!actions.empty()) actions.back().second += " " + word;
      continue;
    }
    const size_t comma = word.find(',');
    actions.emplace_back(word.substr(5, comma - 5), word.substr(comma + 1));
  }
  return actions;
}

// What the action answer says of each of the 18 actions, in their order: "yes", or the
// message key of the refusal.
std::vector<std::string> Verdicts(const std::string& reply) {
  std::vector<std::string> verdicts;
  for (const auto& [name, rest] : Actions(reply)) {
    const size_t key = rest.find("errorIDS:");
    verdicts.push_back(name + " " +
                       (rest == "available:yes" ? "yes" : key == std::string::npos ? rest : rest.substr(key + 9)));
  }
  return verdicts;
}

std::vector<std::string> Expected(const std::vector<std::pair<const char*, const char*>>& refused) {
  static const char* const kActions[] = {
      "ReplicationManager", "SnapshotManager", "Defragmentation", "AddLun", "AuthChapChange",
      "SetDelayForSynchronization", "AddPartner", "RemovePartner", "ExtendDevSize",
      "ReserveDevSize", "ChangePartnerInterfaces", "SetAutoSyncPriority", "KestrinMountAll",
      "CreateSnapshot", "DeleteSnapshot", "MountSnapshot", "SynchronizeNode", "RestoreNode"};
  std::vector<std::string> verdicts;
  for (const char* action : kActions) {
    std::string verdict = "yes";
    for (const auto& [name, key] : refused) {
      if (std::string(name) == action) verdict = key;
    }
    verdicts.push_back(std::string(action) + " " + verdict);
  }
  return verdicts;
}

constexpr char kNoDefragmentation[] =
    "IDS_HA_ACTION_RESPONSE_DEFRAGMENTATION_NOT_SUPPORTED_BY_UNDERLYING_STORAGE";
constexpr char kNoAddLun[] = "IDS_HA_ACTION_RESPONSE_ADD_LUN_NOT_SUPPORTED_BY_UNDERLYING_STORAGE";
constexpr char kAlreadySynchronized[] = "IDS_HA_ACTION_RESPONSE_NODE_IS_ALREADY_SYNCHRONIZED";
constexpr char kAllSynchronizedOnly[] =
    "IDS_HA_ACTION_RESPONSE_AVAILABLE_ONLY_FOR_ALL_SYNCHRONIZED_NODES";

class ThreeNodeInformationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    mirror_.SetBuffering(Buffering());
    mirror_.SetPartnerChap(kPartnerLogin, kPartnerSecret);
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kInformationImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << Output();
  }
  virtual bool Buffering() const { return false; }
  std::string Output() { return NodeLogs(mirror_); }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  std::string Document(size_t n) { return OneSpaced(Control(n, "-GetDeviceInfoInXML:\"\"")); }
  // Whether node `n` reports field `name` as `value`, asked until it does or 60 s are up.
  bool ReportsEventually(size_t n, const std::string& name, const std::string& value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mirror_.DescriptionValue(n, name) != value) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }
  // Whether node `n`'s information document shows `part`, asked until it does or 60 s are up.
  bool DocumentShowsEventually(size_t n, const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Document(n).find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }
  MirrorNodes mirror_{3};
};

// The nodes' devices keep their writes in the system's cache.
class ThreeNodeCachedInformationTest : public ThreeNodeInformationTest {
 protected:
  bool Buffering() const override { return true; }
};

TEST_F(ThreeNodeInformationTest, EveryNodeReportsBothPartnersWithTheirChannelsAndCredentials) {
  const std::string host = FieldOf(Control(1, "-DisksInfo:\"\""), "host_name1");
  ASSERT_FALSE(host.empty());
  for (size_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    EXPECT_EQ(FieldOf(mirror_.Line(n, "list -what:\"devices\""), "DeviceType"), "Du Plane");
    const std::string document = Document(n);
    for (const std::string& part : {
             std::string("<response code=\"200\" ext_code=\"0\"> <device_info> <node_type>1</node_type>"),
             "<node_priority>" + std::to_string(n) + "</node_priority>",
             std::string("<sync_status>1</sync_status>"),
             std::string("<alua_group_node_state>0</alua_group_node_state>"),
             "<host_name>" + host + "</host_name>",
             std::string("<device_size>16777216</device_size>"),
             // The storage is buffered for the device's write cache, which is off until an
             // initiator sets WCE.
             std::string("<cache_mode>wt</cache_mode>"),
         }) {
      EXPECT_NE(document.find(part), std::string::npos) << part << "\nin\n" << document;
    }
    EXPECT_EQ(Occurrences(document, "<node>"), 2u) << document;
    for (size_t k = 1; k <= 3; ++k) {
      if (k == n) continue;
      const std::string address = test_support::StorageNodes::AddressOf(k);
      for (const std::string& part : {
               "<node> <target_name>" + MirrorNodes::TargetOf(k) + "</target_name> <host_name>" +
                   host + "</host_name> <node_type>1</node_type> <node_priority>" +
                   std::to_string(k) + "</node_priority> <sync_status>1</sync_status>",
               "<auth_chap_type>CHAP</auth_chap_type> <auth_chap_login>" + std::string(kPartnerLogin) +
                   "</auth_chap_login> <auth_chap_password>" +
                   std::string(std::string_view(kPartnerSecret).size(), '*') + "</auth_chap_password>",
               "<sync_channels> <channel ip=\"" + address + "\" port=\"3260\" valid=\"yes\"/> </sync_channels>",
               "<heartbeat_channels> <channel ip=\"" + address +
                   "\" port=\"3260\" valid=\"yes\"/> </heartbeat_channels>",
           }) {
        EXPECT_NE(document.find(part), std::string::npos) << part << "\nin\n" << document;
      }
    }
    // A synchronized node of a mirror in step, on an image file that takes snapshots and grows.
    EXPECT_EQ(Verdicts(Control(n, "-AvailableActions:\"\"")),
              Expected({{"Defragmentation", kNoDefragmentation},
                        {"AddLun", kNoAddLun},
                        {"SynchronizeNode", kAlreadySynchronized},
                        {"RestoreNode", kAlreadySynchronized}}));
    const std::string disks = Control(n, "-DisksInfo:\"\"");
    for (size_t k = 1; k <= 3; ++k) {
      const std::string index = std::to_string(k);
      EXPECT_FALSE(FieldOf(disks, "ha_node" + index).empty()) << disks;
      EXPECT_EQ(FieldOf(disks, "host_name" + index), host) << disks;
      EXPECT_EQ(FieldOf(disks, "image" + index), "16777216") << disks;
      EXPECT_NE(FieldOf(disks, "total" + index), "0") << disks;
    }
    // The interfaces of this node and of both partners, each partner's asked of it.
    const std::string interfaces = Control(n, "-GetOwnAndPartnersInterfaces:\"\"");
    EXPECT_NE(FieldOf(interfaces, "CurrentNodeNetInterfaces").find(test_support::StorageNodes::AddressOf(n) + ";"),
              std::string::npos)
        << interfaces;
    size_t listed = 0;
    for (size_t k = 1; k <= 3; ++k) {
      if (k == n) continue;
      const std::string number = std::to_string(++listed);
      EXPECT_EQ(FieldOf(interfaces, "PartnerNodeTargetName" + number), MirrorNodes::TargetOf(k)) << interfaces;
      EXPECT_EQ(FieldOf(interfaces, "PartnerNodeHostName" + number), host) << interfaces;
      EXPECT_NE(FieldOf(interfaces, "PartnerNodeNetInterfaces" + number)
                    .find(test_support::StorageNodes::AddressOf(k) + ";"),
                std::string::npos)
          << interfaces;
    }
    const std::string control = Control(n, "-GetOwnAndPartnersControlInterfaces:\"\"");
    for (const char* name : {"PartnerNodeNetInterfaces1", "PartnerNodeNetInterfaces2"}) {
      EXPECT_FALSE(FieldOf(control, name).empty()) << name << " in\n" << control;
    }
    // A synchronous mirror keeps no journal files.
    EXPECT_EQ(OneSpaced(Control(n, "-ListDeviceFiles:\"\"")), "200 OK");
  }
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(mirror_.LogTail(n, size_t{1} << 26).find(kPartnerSecret), std::string::npos)
        << "node " << n << "'s log holds a partner's CHAP secret";
  }
}

TEST_F(ThreeNodeInformationTest, APartnerThatIsGoneIsReportedWithoutItsHostAndBlocksGrowth) {
  mirror_.nodes().Kill(3);
  // Node 1 lists node 3 second among its partners. Its host goes once both links are seen gone,
  // and a loaded node may see one of them go a while after the other.
  for (const char* link : {"ha_partner_node2_is_exist_heartbeat_valid_connection",
                           "ha_partner_node2_is_exist_sync_valid_connection"}) {
    ASSERT_TRUE(ReportsEventually(1, link, "0")) << link << Output();
  }
  const std::string document = Document(1);
  const std::string gone = "<node> <target_name>" + MirrorNodes::TargetOf(3) + "</target_name> " +
                           kHostOfGonePartner + " <node_type>1</node_type>";
  EXPECT_NE(document.find(gone), std::string::npos) << document;
  EXPECT_NE(document.find("<channel ip=\"" + StorageNodes::AddressOf(3) + "\" port=\"3260\" valid=\"no\"/>"), std::string::npos)
      << document;
  EXPECT_EQ(Occurrences(document, kHostOfGonePartner), 1u) << document;

  const std::string disks = Control(1, "-DisksInfo:\"\"");
  EXPECT_EQ(FieldOf(disks, "ha_node3"), MirrorNodes::TargetOf(3)) << disks;
  for (const char* empty : {"host_name3", "image3", "free3", "total3"}) {
    const std::string value = FieldOf(disks, empty);
    EXPECT_TRUE(value.empty() || value == "0") << empty << "=" << value << " in\n" << disks;
  }
  EXPECT_EQ(FieldOf(disks, "image2"), "16777216") << disks;

  ASSERT_TRUE(ReportsEventually(1, "ha_partner_node2_sync_status", "3")) << Output();
  EXPECT_EQ(Verdicts(Control(1, "-AvailableActions:\"\"")),
            Expected({{"Defragmentation", kNoDefragmentation},
                      {"AddLun", kNoAddLun},
                      {"ExtendDevSize", kAllSynchronizedOnly},
                      {"ReserveDevSize", kAllSynchronizedOnly},
                      {"KestrinMountAll", kAllSynchronizedOnly},
                      {"SynchronizeNode", kAlreadySynchronized},
                      {"RestoreNode", kAlreadySynchronized}}));
}

TEST_F(ThreeNodeInformationTest, ADeviceGrowsOnEveryNodeOnceAReserveHasMadeRoom) {
  const std::string sixteen = std::to_string(kInformationImageMib << 20);
  const std::string thirty_two = std::to_string(kInformationImageMib << 21);
  const std::string cannot = "Failed: operation cannot be completed.";
  struct Step {
    const char* request;
    std::string size;
    std::string answer;
  };
  const Step steps[] = {
      {"Resize", sixteen, cannot},  // the size it has
      {"Resize", thirty_two, "Failed: There is not enough space on the disk."},
      {"Reserve", thirty_two, "Completed"},
      {"Resize", thirty_two, "Completed"},
  };
  for (const Step& step : steps) {
    const std::string reply = Control(1, std::string("-") + step.request + ":\"" + step.size + "\"");
    EXPECT_EQ(FieldOf(reply, step.request), step.answer) << step.request << " " << step.size << "\n" << reply;
  }
  const std::string disks = Control(2, "-DisksInfo:\"\"");
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(mirror_.DescriptionValue(n, "ImageSizeLow"), thirty_two) << "node " << n;
    EXPECT_EQ(FieldOf(disks, "image" + std::to_string(n)), thirty_two) << disks;
    EXPECT_EQ(std::filesystem::file_size(mirror_.ImagePath(n)), kInformationImageMib << 21)
        << "node " << n;
  }
}

TEST_F(ThreeNodeCachedInformationTest, TheCacheIsWriteBackWhileAPartnerIsInStepAndWriteThroughWithoutOne) {
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_TRUE(DocumentShowsEventually(n, "<cache_mode>wb</cache_mode>")) << "node " << n << "\n"
                                                                            << Document(n);
  }
  // With both partners gone no copy of node 1's writes is safe elsewhere: its cache goes off.
  mirror_.nodes().Kill(2);
  mirror_.nodes().Kill(3);
  EXPECT_TRUE(DocumentShowsEventually(1, "<cache_mode>wt</cache_mode>")) << Document(1) << Output();
}

}  // namespace
}  // namespace duplane::e2e
