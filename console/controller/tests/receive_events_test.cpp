// The reception of a server's events behind its wait dialog, against a whole storage node on
// loopback in the test's process under the offscreen platform: the events and the notification
// types are the connection's once the dialog has closed, the dialog stands over the active
// window, and a node that is gone, or a connection that drops between the steps, still lets the
// dialog close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_reader.h"
#include "console/model/server_events.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/window.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

// Each test gets its own data folder, node, connection and controller, so nothing one test loads
// reaches the next. If a fatal assertion stops SetUp, GoogleTest skips the test's body but still
// runs TearDown.
class ReceiveEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    // The node fills both out-parameters here, and host_ is the key for each later storage call,
    // so this must come before AddConnection.
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // The tests dereference connection_ without checking it, so a failed lookup has to stop here.
    ASSERT_NE(connection_.Get(), nullptr);
  }
  // The connection goes first, then the facade, and the node last, so the client side is shut down
  // while its server still runs. A test that has already stopped the node is fine, since resetting
  // an empty pointer does nothing.
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // The events are fetched through the connection on each call, so a check made after the
  // reception sees what the connection holds by then.
  const ServerEvents& Events() const { return *connection_->GetServerEvents(); }
  std::vector<std::string> NotificationTypes() const {
    std::vector<std::string> names;
    connection_->GetEventActionsStorage()->GetTypeNames(names);
    return names;
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ui::testing::ModalScript script_;
};

TEST_F(ReceiveEventsTest, TheEventsAndNotificationTypesAreTheConnectionsOnceTheWaitCloses) {
  ui::Window owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, "Recorder", "Console", ui::Rect::FromSize(0, 0, 400, 300),
                           ui::style::kVisible));
  // The wait dialog takes the active window as its parent, so the owner must be active before the
  // reception starts. The assertion below keeps the later parent check meaningful.
  ui::testing::Activate(owner);
  ASSERT_EQ(ui::Window::GetActiveWindow(), &owner);
  // Nothing is loaded beforehand, so what the checks find after the wait can only come from this
  // reception.
  ASSERT_FALSE(Events().IsLoaded());
  ASSERT_TRUE(NotificationTypes().empty());

  std::string shownText;
  ui::Window* shownParent = nullptr;
  // The answer runs while ReceiveEvents is still inside the modal dialog. It copies what it sees
  // into locals, because the dialog can no longer be asked once the call has returned.
  script_.AnswerDialog([&](ui::Dialog& shown) {
    shownParent = shown.parent();
    // A cast to a reference throws std::bad_cast if some other dialog class is shown, so a wrong
    // dialog cannot pass unnoticed.
    shownText = dynamic_cast<GenericWaitDlg&>(shown).GetShownMarkup(CWaitDlg::kMainTextId);
    // A fatal assertion inside the lambda leaves only the lambda; the reception and the checks
    // after it still run.
    ASSERT_TRUE(ui::testing::SaveScreenshot(
        shown, ui::testing::ScreenshotPath("controller", "receive_events")));
  });
  controller_.ReceiveEvents(*connection_);

  // Comparing the whole list also proves that the two steps share one dialog: a second one would
  // make the list longer.
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>{CWaitDlg::kTemplateId});
  EXPECT_EQ(shownParent, &owner);
  EXPECT_NE(shownText.find("Receiving Events..."), std::string::npos) << shownText;
  EXPECT_TRUE(Events().IsLoaded());
  // The node's events, its start among them, are the connection's.
  ASSERT_GE(Events().GetReader()->GetEventCount(), 1);
  ServerEventDescriptor started;
  // The first event is read at index 0, which the count check above has shown to exist.
  ASSERT_TRUE(Events().GetReader()->GetEvent(0, started));
  EXPECT_EQ(started.GetCode(), 257u);
  EXPECT_EQ(started.GetMessage(), "The service has started");
  EXPECT_EQ(NotificationTypes(), std::vector<std::string>{"journal"}) << "the node's own kind";
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "nothing to tell the user";
}

TEST_F(ReceiveEventsTest, ANodeStoppedBeforehandStillLetsTheWaitCloseAndLoadsNothing) {
  // The node stops after SetUp has logged in, so the connection object is still there but nothing
  // answers its requests.
  node_.reset();
  script_.AnswerDialog([](ui::Dialog&) {});  // the dialog is left to close by itself
  controller_.ReceiveEvents(*connection_);
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>{CWaitDlg::kTemplateId});
  // Both steps failed without leaving a half-filled result: the events still count as not loaded
  // and there are no type names.
  EXPECT_FALSE(Events().IsLoaded());
  EXPECT_TRUE(NotificationTypes().empty());
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "the reception reports no lost connection";
}

// The server answers the events and closes the connection at the notification types.
class ReceiveEventsDropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
};

// A real node cannot be made to drop the connection at an exact command, so a scripted peer plays
// the server here.
TEST_F(ReceiveEventsDropTest, AConnectionDroppedAtTheSecondStepKeepsTheEventsAndTheWaitCloses) {
  using Peer = test_support::ScriptedControlPeer;
  Peer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  // No events: the answer is only its ending empty line, as the service sends it.
  Peer::ControlReply noEvents;
  noEvents.payload = "\r\n";
  // Matching by prefix accepts the command whatever arguments follow it.
  peer.Reply(Peer::Match::kPrefix, "list -what:\"events\"", noEvents);
  // The first command is answered in full and only the second loses its connection, so the test
  // tells a failed second step from a failed reception.
  peer.CloseAt(Peer::Match::kPrefix, "list -what:\"notificationtypes\"", 1);
  LumivaneFacade::Initialise(Profile::kConsole);
  // The host is built from the port the peer really listens on, so the peer must have started
  // first.
  const HostID host(peer.address(), std::to_string(peer.control_port()));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", peer.password()), 0);
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(host, {}, "root", {}, false));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
  ASSERT_NE(connection.Get(), nullptr);

  ConsoleFrontController controller;
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog&) {});
  controller.ReceiveEvents(*connection);

  // A count of exactly one shows that the second step was reached after the first and was not
  // tried again after the drop.
  EXPECT_EQ(peer.CountLines("list -what:\"notificationtypes\""), 1u) << "the second step ran";
  // Loaded means that an answer was taken in, not that it held events: this one was empty.
  EXPECT_TRUE(connection->GetServerEvents()->IsLoaded());
  // The vector starts with an entry so that an empty result proves GetTypeNames clears what the
  // caller passes in.
  std::vector<std::string> names{"left over"};
  connection->GetEventActionsStorage()->GetTypeNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CWaitDlg::kTemplateId});
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  // This fixture has no TearDown, so the test itself takes the connection out of the storage and
  // then shuts the facade down.
  GetConnectionsStorage().RemoveConnection(host);
  LumivaneFacade::Shutdown();
}

}  // namespace
