// CHAP permissions decide who logs in to a target, each with its own mutual CHAP: the target
// proves itself to an initiator under the peer credentials of the permission that initiator
// logged in under, whatever other permissions cover the target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace storage_service::e2e {
namespace {

constexpr char kPermittedTarget[] = "iqn.2026-12.local.lumivane:permitted";
constexpr char kAnyInitiator[] = "iqn.2026-12.local.lumivane:any-host";

TEST(ChapPermissionsTest, EachPermissionsPeerProvesTheTargetToItsOwnInitiators) {
  TemporaryFolder folder;
  const std::string target = kPermittedTarget;
  PrepareDataFolder(folder.path(), "permitted.img", 8, "device\tdisk\tVorlanset\tfile\tC:\\permitted.img\n",
                    "target\t" + target + "\tpermitted\tallow\nlun\t" + target + "\t0\tdisk\n");
  // Secrets in the clear, as an older file holds them. The permission of every target comes
  // first, so its peer is the one the target shows initiators of no peer of their own.
  std::ofstream(folder.path() + "/config/permissions.conf")
      << "permission\t1\t\tbob\tbob-secret-12\tall-targets\tall-targets-peer\n"
      << "permission\t2\t" << target << "\tcarol\tcarol-secret-12\tcarols-target\tcarols-target-peer\n"
      << "permission\t3\t" << target << "\tdave\tdave-secret-123\n";
  DaemonProcess daemon;
  std::string error;
  const uint16_t port = daemon.StartReady(LoopbackArguments(folder.path()), &error);
  ASSERT_NE(port, 0) << error;

  using Chap = IscsiSession::Chap;
  const struct Case {
    const char* what;
    Chap chap;
    bool admitted;
  } cases[] = {
      {"the every-target permission with its peer", {"bob", "bob-secret-12", "all-targets", "all-targets-peer"}, true},
      {"the target's permission with its own peer", {"carol", "carol-secret-12", "carols-target", "carols-target-peer"}, true},
      {"the target's permission expecting another permission's peer",
       {"carol", "carol-secret-12", "all-targets", "all-targets-peer"}, false},
      {"the every-target permission expecting the target's permission's peer",
       {"bob", "bob-secret-12", "carols-target", "carols-target-peer"}, false},
      {"a permission without a peer asking for mutual CHAP", {"dave", "dave-secret-123", "all-targets", "all-targets-peer"}, true},
      {"one-way CHAP of the target's permission", {"carol", "carol-secret-12", "", ""}, true},
      {"another permission's secret", {"carol", "bob-secret-12", "", ""}, false},
  };
  for (const Case& c : cases) {
    IscsiSession session;
    EXPECT_EQ(session.Connect(port, kPermittedTarget, kAnyInitiator, &error, &c.chap), c.admitted) << c.what << ": " << error;
  }
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();
}

// The demo target of a node on loopback, driven through the console's control client: CHAP
// permissions added in either of the clients' forms, the target removed and made again.
class TargetPermissionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    StartDaemon();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    EXPECT_EQ(daemon_->Terminate(), 0) << daemon_->output();
  }
  void StartDaemon() {
    std::string error;
    daemon_ = std::make_unique<DaemonProcess>();
    iscsi_port_ = daemon_->StartReady(LoopbackArguments(folder_.path(), {"--demo-image", "8"}), &error);
    ASSERT_NE(iscsi_port_, 0) << error;
    const std::string& output = daemon_->output();
    const size_t control = output.find("control=");
    ASSERT_NE(control, std::string::npos) << output;
    host_ = HostID("127.0.0.1", std::to_string(std::stoul(output.substr(control + 8))));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root",
                                    storage_service::testing::ReadControlPassword(folder_.path())),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void RestartDaemon() {
    LumivaneFacade::Shutdown();
    EXPECT_EQ(daemon_->Terminate(), 0) << daemon_->output();
    LumivaneFacade::Initialise(Profile::kConsole);
    StartDaemon();
  }
  CLVResponse Send(const LVCommandBuilder& command) {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::SendCommand(host_, &response, command.GetXml()), 0);
    return response;
  }
  // A permission of one initiator with its own CHAP credentials, as the console's target page
  // names it (target, initiator, CHAP name and secret).
  // Its id, empty when it was refused.
  std::string PermitInitiator(const std::string& initiator, const std::string& name, const std::string& secret) {
    LVCommandBuilder command("addPermission");
    command.AddParam("TargetName", demo_);
    command.AddParam("initiator", initiator);
    command.AddParam("access", "allow");
    command.AddParam("chapName", name);
    command.AddParam("chapSecret", secret);
    return Permitted(Send(command));
  }
  // A CHAP permission of the target as the automation library names it; its id.
  std::string PermitChap(const std::string& name, const std::string& secret) {
    LVCommandBuilder command("addPermission");
    command.AddParam("target", demo_);
    command.AddParam("targetName", name);
    command.AddParam("targetSecret", secret);
    return Permitted(Send(command));
  }
  std::string Permitted(CLVResponse response) {
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    EXPECT_FALSE(response.GetParam("Id").empty()) << response.GetXmlText();
    return response.IsOK() ? response.GetParam("Id") : std::string();
  }
  void RemovePermission(const std::string& id) {
    LVCommandBuilder removal("removePermission");
    removal.AddParam("Id", id);
    const CLVResponse response = Send(removal);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  bool LogsIn(const std::string& initiator, const IscsiSession::Chap* chap, std::string* error) {
    IscsiSession session;
    return session.Connect(iscsi_port_, demo_, initiator, error, chap);
  }
  // The permission list as the console reads it.
  std::string Permissions() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    return response.GetXmlText();
  }
  std::string DataFolderText() {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
      if (!entry.is_regular_file() || entry.path().extension() == ".img") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  TemporaryFolder folder_;
  std::unique_ptr<DaemonProcess> daemon_;
  uint16_t iscsi_port_ = 0;
  HostID host_;
  const std::string demo_ = TargetNameFor("demo");
};

constexpr char kAliceHost[] = "iqn.2026-12.local.lumivane:alice-host";
constexpr char kBobHost[] = "iqn.2026-12.local.lumivane:bob-host";
constexpr char kThirdHost[] = "iqn.2026-12.local.lumivane:third-host";
constexpr char kAliceSecret[] = "alice-secret-1";
constexpr char kBobSecret[] = "bob-secret-123";
constexpr char kCarolSecret[] = "carol-secret-12";

TEST_F(TargetPermissionsTest, EachPermissionKeepsItsOwnSecretAndTheTargetsRemovalTakesThemAlong) {
  PermitInitiator(kAliceHost, "alice", kAliceSecret);
  PermitInitiator(kBobHost, "bob", kBobSecret);
  PermitChap("carol", kCarolSecret);
  using Chap = IscsiSession::Chap;
  const Chap alice{"alice", kAliceSecret, "", ""}, bob{"bob", kBobSecret, "", ""}, carol{"carol", kCarolSecret, "", ""};
  const Chap alice_with_bobs{"alice", kBobSecret, "", ""}, bob_with_alices{"bob", kAliceSecret, "", ""};
  struct Login {
    const char* what;
    const char* initiator;
    const Chap* chap;
    bool admitted;
  };
  const Login with_permissions[] = {
      {"the first permission's initiator with its secret", kAliceHost, &alice, true},
      {"the second permission's initiator with its secret", kBobHost, &bob, true},
      {"the automation library's permission", kThirdHost, &carol, true},
      {"a third initiator with the first's name and the second's secret", kThirdHost, &alice_with_bobs, false},
      {"a third initiator with the second's name and the first's secret", kThirdHost, &bob_with_alices, false},
      {"the first initiator with its name and the other's secret", kAliceHost, &alice_with_bobs, false},
      {"no CHAP", kThirdHost, nullptr, false},
  };
  const auto check = [&](const Login* logins, size_t count, const char* when) {
    for (size_t i = 0; i < count; ++i) {
      std::string error;
      EXPECT_EQ(LogsIn(logins[i].initiator, logins[i].chap, &error), logins[i].admitted)
          << when << ", " << logins[i].what << ": " << error;
    }
  };
  check(with_permissions, std::size(with_permissions), "with three permissions");
  // Each permission lists a secret of its own: one star per character, none empty.
  const std::string listed = Permissions();
  for (const std::string secret : {kAliceSecret, kBobSecret, kCarolSecret}) {
    EXPECT_NE(listed.find("<chapLocalSecret><![CDATA[" + std::string(secret.size(), '*') + "]]>"), std::string::npos)
        << listed;
    EXPECT_EQ(listed.find(secret), std::string::npos) << listed;
  }
  EXPECT_EQ(listed.find("<chapLocalSecret><![CDATA[]]>"), std::string::npos) << listed;
  RestartDaemon();
  check(with_permissions, std::size(with_permissions), "after a restart");

  // The target goes with its permissions; one made under its name starts with none.
  LVCommandBuilder remove("remove");
  remove.AddParam("deviceID", demo_);
  remove.AddParam("force", "yes");
  ASSERT_TRUE(Send(remove).IsOK());
  LVCommandBuilder add("addTarget");
  add.AddParam("TargetName", demo_);
  add.AddParam("Devices", "demo");
  ASSERT_TRUE(Send(add).IsOK());
  const Login without[] = {
      {"an initiator without CHAP", kThirdHost, nullptr, true},
  };
  check(without, std::size(without), "with the target made again");
  std::string none = Permissions();
  EXPECT_EQ(none.find(demo_), std::string::npos) << none;
  RestartDaemon();
  check(without, std::size(without), "after a restart");
  none = Permissions();
  EXPECT_EQ(none.find(demo_), std::string::npos) << none;
  // The secrets live sealed in the data folder, never in clear.
  const std::string files = DataFolderText();
  for (const char* secret : {kAliceSecret, kBobSecret, kCarolSecret}) {
    EXPECT_EQ(files.find(secret), std::string::npos) << secret;
  }
}

// A permission taken away ends the sessions that logged in with its credentials at once: they
// proved what no longer lets anyone in. The sessions of the permissions left go on.
TEST_F(TargetPermissionsTest, APermissionTakenAwayEndsTheSessionsThatProvedItAndNoOther) {
  using Chap = IscsiSession::Chap;
  const Chap alice{"alice", kAliceSecret, "", ""}, bob{"bob", kBobSecret, "", ""}, carol{"carol", kCarolSecret, "", ""};
  const std::string alices = PermitInitiator(kAliceHost, "alice", kAliceSecret);
  PermitInitiator(kBobHost, "bob", kBobSecret);
  const std::string carols = PermitChap("carol", kCarolSecret);
  ASSERT_FALSE(alices.empty());
  ASSERT_FALSE(carols.empty());
  struct Logged {
    const char* what;
    const char* initiator;
    const Chap* chap;
    bool ends;
    IscsiSession session;
  } logged[] = {
      {"the removed permission of one initiator", kAliceHost, &alice, true, {}},
      {"a permission left", kBobHost, &bob, false, {}},
      {"the removed permission of the automation library's form", kThirdHost, &carol, true, {}},
  };
  const std::vector<uint8_t> block(512, 0x6B);
  for (Logged& l : logged) {
    std::string error;
    ASSERT_TRUE(l.session.Connect(iscsi_port_, demo_, l.initiator, &error, l.chap)) << l.what << ": " << error;
    ASSERT_TRUE(l.session.Write(0, block)) << l.what;
  }
  RemovePermission(alices);
  RemovePermission(carols);
  for (Logged& l : logged) {
    std::vector<uint8_t> read;
    EXPECT_EQ(l.session.Read(0, 512, &read), !l.ends) << l.what;
    std::string error;
    IscsiSession again;
    EXPECT_EQ(again.Connect(iscsi_port_, demo_, l.initiator, &error, l.chap), !l.ends) << l.what << ", logging in again";
  }
}

// A target removed while its permissions could not follow (a removal cut short between its two
// saves) leaves them behind in the file: the next start drops them, so that a new target of that
// name is not covered by them.
TEST_F(TargetPermissionsTest, PermissionsOfATargetThatIsGoneAreDroppedAtStart) {
  LumivaneFacade::Shutdown();
  EXPECT_EQ(daemon_->Terminate(), 0) << daemon_->output();
  const std::string gone = TargetNameFor("gone");
  std::ofstream(folder_.path() + "/config/permissions.conf", std::ios::app)
      << "permission\t90\t" << gone << "\tghost\tghost-secret-12\n";
  LumivaneFacade::Initialise(Profile::kConsole);
  StartDaemon();
  LVCommandBuilder add("addTarget");
  add.AddParam("TargetName", gone);
  ASSERT_TRUE(Send(add).IsOK());
  const std::string listed = Permissions();
  EXPECT_EQ(listed.find("ghost"), std::string::npos) << listed;
}

}  // namespace
}  // namespace storage_service::e2e
