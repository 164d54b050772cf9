#include "platform/storage_service/node/storage_node.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace storage_service {
namespace {

namespace fs = std::filesystem;
using testing::IscsiContext;
using testing::LoggedIn;
using testing::Reads;

// A node in this process with its demo device, the plug-ins taken from the build tree.
class StorageNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/storage-node-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    node_ = std::make_unique<StorageNode>(testing::LoopbackNodeSettings(root_.string()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
  }
  void TearDown() override {
    node_.reset();
    fs::remove_all(root_);
  }
  std::unique_ptr<ServiceConfig> Config() {
    std::string error;
    auto config = ServiceConfig::Open(root_.string(), &error);
    EXPECT_TRUE(config) << error;
    return config;
  }

  fs::path root_;
  std::unique_ptr<StorageNode> node_;
};

TEST_F(StorageNodeTest, AnswersWhatPluginsAskOfTargetsAndInterfaces) {
  const std::string demo = TargetNameFor("demo");
  ASSERT_TRUE(node_->demo());
  EXPECT_EQ(node_->demo()->target_name, demo);
  EXPECT_EQ(node_->TargetOfDevice("DEMO"), demo);
  EXPECT_EQ(node_->TargetOfDevice("nothing"), "");
  EXPECT_EQ(node_->IscsiPortFor("127.0.0.1"), node_->iscsi_port());
  EXPECT_FALSE(node_->IscsiPortFor("10.1.2.3")) << "the node listens on loopback only";
  auto chap = node_->ChapForTarget(demo);
  ASSERT_TRUE(chap);
  EXPECT_TRUE(chap->name.empty()) << "the demo target asks for no CHAP";
  EXPECT_FALSE(node_->ChapForTarget("iqn.unknown"));
  bool loopback = false;
  for (const NetworkInterface& nic : node_->Interfaces()) loopback |= nic.address[0] == 127;
  EXPECT_TRUE(loopback);

  const std::string record = "allow for partner(s) of " + demo;
  EXPECT_EQ(node_->AllowInitiators(record, demo, {"iqn.a", "iqn.b"}), 0u);
  EXPECT_EQ(node_->DisallowInitiators(record, demo, {"iqn.a"}), 0u);
  EXPECT_EQ(node_->AllowInitiators(record, "iqn.unknown", {"iqn.a"}), 1168u);
  const auto saved = Config()->Target(demo);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->access.at(record), (std::set<std::string>{"iqn.b"}));
}

TEST_F(StorageNodeTest, ClosesATargetsExternalSessionsKeepingThePartnersNamed) {
  const std::string demo = TargetNameFor("demo");
  const std::string partner = TargetNameFor("partner");
  const std::string client = TargetNameFor("client");
  IscsiContext partner_session = LoggedIn(node_->iscsi_port(), demo, partner);
  IscsiContext client_session = LoggedIn(node_->iscsi_port(), demo, client);
  ASSERT_TRUE(partner_session && client_session);
  EXPECT_EQ(node_->CloseTargetSessions("iqn.unknown", {partner}), 1168u);
  EXPECT_EQ(node_->CloseTargetSessions(demo, {"IQN.2026-12.LOCAL.LUMIVANE:PARTNER"}), 0u);
  EXPECT_FALSE(Reads(client_session.get())) << "the client's session was closed";
  EXPECT_TRUE(Reads(partner_session.get())) << "the partner's session stays";
  EXPECT_EQ(node_->CloseTargetSessions(demo, {}), 0u);
  EXPECT_FALSE(Reads(partner_session.get())) << "with no partner named every session goes";
}

// A session of `initiator` to `target` proving the partner link login of its name with `secret`,
// the target asked to prove itself back with `target_secret`; null when the login fails.
IscsiContext LinkLoggedIn(uint16_t port, const std::string& target, const std::string& initiator,
                          const std::string& secret, const std::string& target_secret) {
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), target.c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  iscsi_set_initiator_username_pwd(context.get(), initiator.c_str(), secret.c_str());
  iscsi_set_target_username_pwd(context.get(), target.c_str(), target_secret.c_str());
  const std::string portal = "127.0.0.1:" + std::to_string(port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// A device's partner link logins given again, one's secret replaced, one taken out, all taken
// out: the sessions that proved a login the target no longer has end (the partner's links log in
// again and find that this node holds no secret with it); a session that proved a secret since
// replaced was its partner's, and goes on, as every other and every client's does.
TEST_F(StorageNodeTest, APartnerLinkLoginTakenOutEndsTheSessionsThatProvedItAlone) {
  const std::string demo = TargetNameFor("demo");
  const std::string b = TargetNameFor("node-b"), c = TargetNameFor("node-c");
  const std::string target_secret = "the-targets-own-secret-1";
  using Partner = PartnerLinkLogins::Partner;
  const Partner b1{b, "node-b-link-secret-01", target_secret}, b2{b, "node-b-link-secret-02", target_secret};
  const Partner c1{c, "node-c-link-secret-01", target_secret};
  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "device-1", demo, {b1, c1}}), 0u);
  const uint16_t port = node_->iscsi_port();
  IscsiContext client = LoggedIn(port, demo, TargetNameFor("client"));
  IscsiContext on_b1 = LinkLoggedIn(port, demo, b, b1.chap_secret, target_secret);
  IscsiContext on_c1 = LinkLoggedIn(port, demo, c, c1.chap_secret, target_secret);
  ASSERT_TRUE(client && on_b1 && on_c1);

  struct Change {
    const char* what;
    std::vector<Partner> logins;
    bool b_reads, c_reads;
  };
  const Change changes[] = {
      {"the same logins given again", {b1, c1}, true, true},
      {"node b's secret replaced", {b2, c1}, true, true},
      {"node c's login taken out", {b2}, true, false},
      {"no partner links any more", {}, false, false},
  };
  for (const Change& change : changes) {
    ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "device-1", demo, change.logins}), 0u) << change.what;
    EXPECT_EQ(Reads(on_b1.get()), change.b_reads) << change.what;
    EXPECT_EQ(Reads(on_c1.get()), change.c_reads) << change.what;
    EXPECT_TRUE(Reads(client.get())) << change.what << ": a client's session stays";
    if (change.what == changes[1].what) {
      EXPECT_FALSE(LinkLoggedIn(port, demo, b, b1.chap_secret, target_secret)) << "node b's old secret";
      EXPECT_TRUE(LinkLoggedIn(port, demo, b, b2.chap_secret, target_secret)) << "node b's new secret";
    }
  }
  EXPECT_FALSE(LinkLoggedIn(port, demo, c, c1.chap_secret, target_secret)) << "node c's login taken out";
  std::ifstream log(root_ / "logs" / "service.log");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  for (const std::string& initiator : {b, c}) {
    EXPECT_NE(text.find("closing the session of '" + initiator + "' on target '" + demo +
                        "': the partner link login it proved was taken out"),
              std::string::npos)
        << text;
  }
  for (const Partner* login : {&b1, &b2, &c1}) EXPECT_EQ(text.find(login->chap_secret), std::string::npos) << "no secret logged";
}

// Two mirrored devices on one target, each with a partner of the same initiator name and a
// secret of its own: a link proving either secret logs in (the target proving back the one it
// proved), and one device giving its logins again or taking them out leaves the other's alone,
// its sessions too.
TEST_F(StorageNodeTest, TwoDevicesOfOneTargetKeepTheirOwnPartnerLinkLogins) {
  const std::string demo = TargetNameFor("demo");
  const std::string b = TargetNameFor("node-b");
  using Partner = PartnerLinkLogins::Partner;
  const Partner first{b, "first-device-link-secret", "first-device-target-secret"};
  const Partner second{b, "second-device-link-secret", "second-device-target-secret"};
  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "first-device", demo, {first}}), 0u);
  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "second-device", demo, {second}}), 0u);
  const uint16_t port = node_->iscsi_port();
  IscsiContext on_first = LinkLoggedIn(port, demo, b, first.chap_secret, first.target_chap_secret);
  IscsiContext on_second = LinkLoggedIn(port, demo, b, second.chap_secret, second.target_chap_secret);
  ASSERT_TRUE(on_first && on_second) << "each device's link logs in with its own secret";
  // The target proves itself with the secret of the device whose login the link proved.
  EXPECT_FALSE(LinkLoggedIn(port, demo, b, first.chap_secret, second.target_chap_secret));
  EXPECT_FALSE(LinkLoggedIn(port, demo, b, "neither-devices-secret", first.target_chap_secret));

  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "first-device", demo, {first}}), 0u);
  EXPECT_TRUE(LinkLoggedIn(port, demo, b, second.chap_secret, second.target_chap_secret))
      << "the first device's logins given again leave the second's";
  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "first-device", demo, {}}), 0u);
  EXPECT_FALSE(LinkLoggedIn(port, demo, b, first.chap_secret, first.target_chap_secret));
  EXPECT_TRUE(LinkLoggedIn(port, demo, b, second.chap_secret, second.target_chap_secret));
  EXPECT_TRUE(Reads(on_second.get())) << "the second device's partner keeps its session";
  ASSERT_EQ(node_->SetPartnerLinkLogins({demo, "second-device", demo, {}}), 0u);
  EXPECT_FALSE(Reads(on_second.get())) << "no device of the target takes the name any more";
}

TEST_F(StorageNodeTest, RemovesATargetWithWhatItWasAskedToRemove) {
  const std::string demo = TargetNameFor("demo");
  EXPECT_EQ(node_->RemoveTarget("iqn.unknown", true, true, true, true), 1168u);
  struct Case {
    bool target, devices, stored_data, service_data;
  } cases[] = {
      {true, true, false, true},   // as when a partner abandons the device: the data stays
      {false, true, true, false},  // the image goes, the records stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target << c.devices << c.stored_data << c.service_data);
    TearDown();
    SetUp();
    const fs::path image = root_ / "volumes" / "C" / "demo.img";
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(node_->RemoveTarget(demo, c.target, c.devices, c.stored_data, c.service_data), 0u);
    auto config = Config();
    EXPECT_EQ(config->Target(demo).has_value(), !c.target);
    EXPECT_EQ(config->Device("demo").has_value(), !c.service_data);
    EXPECT_EQ(fs::exists(image), !c.stored_data);
    // What went is in the event log: code 273 for the target, 261 for a device's record.
    std::string error;
    const auto store = control::ControlStore::Open(root_.string(), &error);
    ASSERT_TRUE(store) << error;
    std::set<std::string> codes;
    for (const auto& row : store->Rows("events")) codes.insert(row.at(2));
    EXPECT_EQ(codes.count("273"), c.target ? 1u : 0u);
    EXPECT_EQ(codes.count("261"), c.service_data ? 1u : 0u);
  }
}

// A kept device that its plug-in refuses when the node starts (here its image file is gone) is
// reported as a device the service could not create, once; a start that opens it reports none.
TEST_F(StorageNodeTest, AKeptDeviceRefusedAtStartIsReportedAsNotCreated) {
  const auto refusals = [&] {
    std::string error;
    const auto store = control::ControlStore::Open(root_.string(), &error);
    EXPECT_TRUE(store) << error;
    std::vector<std::string> devices;
    for (const auto& row : store ? store->Rows("events") : std::vector<control::ControlStore::Row>()) {
      if (row.at(2) == "260") devices.push_back(row.at(3) + " " + row.at(4));
    }
    return devices;
  };
  EXPECT_TRUE(refusals().empty());
  node_.reset();
  ASSERT_TRUE(fs::remove(root_ / "volumes" / "C" / "demo.img"));
  node_ = std::make_unique<StorageNode>(testing::LoopbackNodeSettings(root_.string()));
  std::string error;
  ASSERT_TRUE(node_->Start(&error)) << error;
  EXPECT_EQ(refusals(), std::vector<std::string>{"3 demo"});
}

// The node starts the operating system's initiator service on its own folder before the
// plug-ins load, and stops it after them.
TEST_F(StorageNodeTest, HostsTheInitiatorServiceInItsDataFolder) {
  EXPECT_TRUE(fs::is_directory(root_ / "initiator"));
  EXPECT_FALSE(fs::is_empty(root_ / "initiator"));
  node_.reset();
  std::ifstream log(root_ / "logs" / "service.log");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  const size_t started = text.find("initiator service started on '" + (root_ / "initiator").string() + "'");
  const size_t plugin = text.find("Duplane");
  ASSERT_NE(started, std::string::npos) << text;
  EXPECT_LT(started, plugin) << text;
}

// A device plug-in missing from the plug-in folder is logged and left out; the node starts
// with the others and serves its demo device on the image plug-in.
TEST(StorageNodePlugins, AMissingPluginIsLoggedAndTheNodeStartsWithoutIt) {
  char folder[] = "/tmp/storage-node-plugins-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const fs::path root = folder;
  fs::create_directories(root / "lib");
  fs::create_symlink(fs::path(LUMIVANE_BINARY_DIR) / "lib" / "Vorlanset.so", root / "lib" / "Vorlanset.so");
  NodeSettings settings;
  settings.data_folder = (root / "data").string();
  settings.listen_address = "127.0.0.1";
  settings.iscsi_port = settings.control_port = settings.service_port = 0;
  settings.demo_image_mib = 1;
  settings.plugin_folder = (root / "lib").string();
  {
    StorageNode node(settings);
    std::string error;
    ASSERT_TRUE(node.Start(&error)) << error;
    EXPECT_TRUE(node.demo());
  }
  std::ifstream log(root / "data" / "logs" / "service.log");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("cannot load device plug-in '" + (root / "lib" / "Duplane.so").string() + "'"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("its devices stay closed"), std::string::npos) << text;
  // Without its initiator service the node runs all the same.
  EXPECT_NE(text.find("the initiator service '" + (root / "lib" / "iscsi_initiator_service.so").string() +
                      "' cannot be loaded"),
            std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(root / "data" / "initiator"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace storage_service
