// The appliance's service channel against the scripted control peer as an appliance (node 1 on
// 127.B.0.1, whose greeting names the appliance product, with the service channel on the
// standard port): the channel a login opens with the login's credentials, and the channel
// opened on its own in each login mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/connect_dialogs.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/model/vsa_server.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/loopback_block.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ControlPeerOptions;
using test_support::ScriptedControlPeer;

constexpr char kApplianceGreeting[] =
    "200 Lumivane Storage Service v8.0.0.1 (Build 1, [LumivaneVSA], Linux)";

class ApplianceChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ControlPeerOptions options = ControlPeerOptions::OnNode(1);
    options.greeting = kApplianceGreeting;
    peer_ = std::make_unique<ScriptedControlPeer>(std::move(options));
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
    // The appliance answers its four lists.
    peer_->Reply(ScriptedControlPeer::Match::kPrefix, "vsa -cmd:", ControlReply::Ok());
    host_ = HostID(peer_->address(), "3261");
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    connection_->SetLastLoginPassword(peer_->password());
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetMainFrame(&views_);
    for (int i = 0; i < 8; ++i) script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the waits end by themselves
  }
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    peer_.reset();
  }

  std::unique_ptr<ScriptedControlPeer> peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
  NoConnectDialogs dialogs_;  // the logins here never need the dialog
  ConsoleFrontController controller_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

TEST_F(ApplianceChannelTest, ALoginOpensTheServiceChannelWithTheLoginsCredentials) {
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  ASSERT_NE(connection_->GetVSAServer().Get(), nullptr) << "the greeting named the appliance";
  EXPECT_EQ(connection_->GetVSAServer()->IsLoggedIn(), 1);
  // The main connection's login and the channel's, with the same password.
  EXPECT_EQ(peer_->CountLines("login root " + peer_->password()), 2u);
  for (const char* list : {"vsa -cmd:interfaces", "vsa -cmd:disks", "vsa -cmd:disksinfo",
                           "vsa -cmd:loglist"}) {
    const std::vector<std::string> lines = peer_->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), list), 1) << list;
  }
}

TEST_F(ApplianceChannelTest, ARefusedChannelLoginLeavesTheApplianceLoggedOffAndTheServerConnected) {
  // The main login takes the saved password; the channel then gets a changed one.
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  LumivaneFacade::RemoveConnection(host_, 1000);
  const std::size_t lists = peer_->CountLines("vsa -cmd:");
  struct Case {
    const char* what;
    int mode;
    std::string name, password;
    bool result;
    int loggedIn;
    std::size_t loginLines;  // logins the channel sent
  } cases[] = {
      {"the given login", ConsoleFrontController::kApplianceLoginGiven, "root", peer_->password(),
       true, 1, 1},
      {"a wrong password", ConsoleFrontController::kApplianceLoginGiven, "root", "not-it", false, 0,
       1},
      {"empty credentials", ConsoleFrontController::kApplianceLoginAnonymous, "root",
       peer_->password(), false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t logins = peer_->CountLines("login");
    EXPECT_EQ(controller_.ConnectApplianceChannel(host_, c.mode, c.name, c.password), c.result);
    EXPECT_EQ(connection_->GetVSAServer()->IsLoggedIn(), c.loggedIn);
    EXPECT_EQ(peer_->CountLines("login") - logins, c.loginLines);
    EXPECT_EQ(connection_->GetState(), Connection::kConnected);
    LumivaneFacade::RemoveConnection(host_, 1000);
  }
  EXPECT_EQ(peer_->CountLines("vsa -cmd:"), lists + 4) << "the lists only after the login took";
}

TEST_F(ApplianceChannelTest, AnotherModeSendsNoLoginAndAServerWithoutAChannelGivesFalse) {
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  LumivaneFacade::RemoveConnection(host_, 1000);
  const std::size_t logins = peer_->CountLines("login");
  // The open channel stands for the login; the lists are asked and refused before a login.
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  EXPECT_TRUE(controller_.ConnectApplianceChannel(host_, 7, "root", peer_->password()));
  EXPECT_EQ(peer_->CountLines("login"), logins);
  EXPECT_EQ(connection_->GetVSAServer()->IsLoggedIn(), 1);
  LumivaneFacade::RemoveConnection(host_, 1000);

  // Nothing listens on the block's node 2; the appliance's flag stays as it was.
  const HostID nobody(test_support::LoopbackBlock::Address(2), "3261");
  EXPECT_FALSE(controller_.ConnectApplianceChannel(nobody, 1, "root", "x"));
  EXPECT_EQ(connection_->GetVSAServer()->IsLoggedIn(), 1);
}

}  // namespace
