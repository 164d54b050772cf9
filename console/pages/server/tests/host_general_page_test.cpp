// The server general page in a real window under the offscreen platform: its rows for servers
// known in different ways, its header, and an appliance whose greeting names its version.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_general_page.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "control_client/facade/facade.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using pane_testing::TextsOf;

// Holds the page and the servers each test adds. Server() puts a connection in the storage, Show()
// gives it to the page, and TearDown() takes out what Server() recorded.
class HostGeneralPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override { ASSERT_TRUE(page_.Create(&host_)); page_.Show(true); page_.Move(ui::Rect{0, 0, 800, 560}); }
  // The storage outlives a single test, so each server added has to be removed here or it would
  // still be known to the next one.
  void TearDown() override {
    for (const HostID& server : servers_) GetConnectionsStorage().RemoveConnection(server);
  }

  // Adds a server with the given authentication and hands back the stored connection in the given
  // state. It uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a
  // value.
  SharedPtr<Connection> Server(const HostID& server, int authentication, int state) {
    SharedPtr<ServerAuthentication> login(new ServerAuthentication());
    login->Set(authentication, false, false, "root", "", "", "");
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(server, login, "root", {}, false));
    // Recorded for TearDown() right after the adding, before anything else is done with the
    // connection.
    servers_.push_back(server);
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    connection->SetState(state);
    return connection;
  }
  void Show(const SharedPtr<Connection>& connection) {
    page_.SetItem(GetSnapinsStorage().CreateHostItem(connection, 1000), {}, false);
  }

  controls_testing::HostWindow host_{820, 580};
  HostGeneralPage page_;
  std::vector<HostID> servers_;
};

// TextsOf() gives each label and value followed by '|', so one string checks the rows, their order
// and the absence of others: a server known by name only has no "Address" row at all.
TEST_F(HostGeneralPageTest, RowsByHowTheServerIsKnownAndLoggedIn) {
  struct Case {
    const char* what;
    HostID server;
    int authentication;
    int state;
    std::string rows;
    std::string title;
  };
  // The host ID takes name, address and port. With both known the rows put the address first, but
  // the title puts the name first with the address in brackets. The markup case has to stay last,
  // because the checks after the loop read the page as the last case left it.
  const Case cases[] = {
      {"by address only", HostID("", "127.1.0.21", "3261"), ServerAuthentication::kBasic, Connection::kConnected,
       "Address|127.1.0.21|Port|3261|Authentication|Basic|Status|Logged-in|", " 127.1.0.21 : 3261"},
      {"by name only", HostID("lab-node", "", "3262"), ServerAuthentication::kChap, Connection::kNotConnected,
       "Server Name|lab-node|Port|3262|Authentication|CHAP|Status|Not logged-in|", " lab-node : 3262"},
      {"by both, mutual CHAP", HostID("lab", "127.1.0.22", "3261"), ServerAuthentication::kMutualChap, 1,
       "Address|127.1.0.22|Server Name|lab|Port|3261|Authentication|CHAP ( Mutual CHAP )|Status|Not logged-in|",
       " lab ( 127.1.0.22 ) : 3261"},
      {"anonymous", HostID("", "127.1.0.23", "3261"), ServerAuthentication::kAnonymous, Connection::kConnected,
       "Address|127.1.0.23|Port|3261|Authentication|Anonymous|Status|Logged-in|", " 127.1.0.23 : 3261"},
      {"a name that is markup", HostID("<Hyperlink Tag='1'>x</Hyperlink>", "", "3261"), ServerAuthentication::kBasic, 1,
       "Server Name|<Hyperlink Tag='1'>x</Hyperlink>|Port|3261|Authentication|Basic|Status|Not logged-in|",
       " <Hyperlink Tag='1'>x</Hyperlink> : 3261"},
  };
  // One page serves all the cases, so a row or a title left over from the case before would show
  // up as a difference.
  for (const Case& c : cases) {
    Show(Server(c.server, c.authentication, c.state));
    EXPECT_EQ(TextsOf(page_.properties()), c.rows) << c.what;
    EXPECT_EQ(page_.header().title(), c.title) << c.what;
  }
  // The markup name is text: no hyperlink reached the header or the rows.
  EXPECT_EQ(page_.properties().GetMarkupText().find("<Hyperlink Tag='1'>"), std::string::npos);
  // The title compared in the loop holds the name as plain text; this looks at the markup behind
  // it, where the raw tag must not appear.
  EXPECT_EQ(page_.header().GetMarkupText().find("<Hyperlink Tag='1'>"), std::string::npos);
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, ui::testing::ScreenshotPath("server_pages", "general_markup_name")));
}

// Covers the two ways the page is brought up to date without a new item: activating the tab and
// UpdateItem().
TEST_F(HostGeneralPageTest, ARefreshFollowsTheLoginAndAGoneServerLeavesTheRowsEmpty) {
  const SharedPtr<Connection> connection = Server(HostID("", "127.1.0.24", "3261"), ServerAuthentication::kBasic, 1);
  Show(connection);
  EXPECT_NE(TextsOf(page_.properties()).find("Not logged-in"), std::string::npos);
  // The page is activated after the change of state, and the rows have to be read anew from the
  // connection at that point.
  connection->SetState(Connection::kConnected);
  page_.OnPageActivate();
  // The bars on both sides pin the whole value, so "Not logged-in" cannot pass for it.
  EXPECT_NE(TextsOf(page_.properties()).find("|Logged-in|"), std::string::npos) << "selecting the tab again refreshes";
  // The local pointer keeps the connection object alive, so what makes the server gone is its
  // absence from the storage. TearDown() asks for the same removal a second time.
  GetConnectionsStorage().RemoveConnection(connection->GetHostID());
  page_.UpdateItem({});
  EXPECT_EQ(TextsOf(page_.properties()), "");
  EXPECT_EQ(page_.header().title(), " 127.1.0.24 : 3261") << "the header keeps what it showed";
}

// Logs in through the real controller to a scripted peer, because the version row comes from the
// greeting and not from anything Server() sets.
TEST_F(HostGeneralPageTest, AnApplianceShowsItsVersionFromItsGreeting) {
  using test_support::ControlPeerOptions;
  using test_support::ScriptedControlPeer;
  // Only this test of the fixture talks to a peer, so it starts the facade itself and shuts it
  // down at its end.
  LumivaneFacade::Initialise(Profile::kConsole);
  ControlPeerOptions options = ControlPeerOptions::OnNode(1);
  // The greeting has to be in the options before they are moved into the peer and the peer is
  // started.
  options.greeting = "200 Lumivane Storage Service v2.1.0.4 (Build 4, [LumivaneVSA], Linux)";
  ScriptedControlPeer peer(std::move(options));
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  // Matches by prefix, so any appliance command sent during the login is answered with a plain
  // success.
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "vsa -cmd:", storage_service::control::ControlReply::Ok());
  const HostID server(peer.address(), "3261");
  const SharedPtr<Connection> connection = Server(server, ServerAuthentication::kBasic, Connection::kNotConnected);
  // The peer's own password is put on the connection beforehand, since Server() stored the login
  // with an empty one.
  connection->SetLastLoginPassword(peer.password());
  NoConnectDialogs dialogs;
  ViewRecorder views;
  ConsoleFrontController controller;
  controller.SetConnectDialogs(&dialogs);
  controller.SetMainFrame(&views);
  ui::testing::ModalScript script;
  // Up to eight dialogs may open while connecting. Each is given an answer that does nothing, and
  // kMayNotCome lets the unused ones pass without a failure.
  for (int i = 0; i < 8; ++i) script.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the waits end by themselves
  controller.ConnectToHost(server, false, 1);
  // Has to stop the test here: without a login the rows below would say nothing about the version.
  ASSERT_EQ(connection->GetState(), Connection::kConnected);
  Show(connection);
  const std::string rows = TextsOf(page_.properties());
  EXPECT_NE(rows.find("|Status|Logged-in|ZOZ|v.2.1. Build 4|"), std::string::npos) << rows;
  controller.SetMainFrame(nullptr);
  LumivaneFacade::Shutdown();
}

}  // namespace
