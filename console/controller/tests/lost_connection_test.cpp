// The reaction to a lost connection: on the UI thread whoever reports it, one message for two
// reports, a lost numbered channel that leaves the server connected, and the Reconnect button.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "console/controller/console_front_controller.h"
#include "console/controller/commands/context/console_command_context.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/tests/console_command_for_tests.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_transform.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/parameters.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ScriptedControlPeer;
using ui::testing::TaskDialogAnswer;

// A console command whose work finds its server gone. The refresh runs beside the handler, which
// waits for it a bounded time: a report the UI thread never serves fails the test, not hangs it.
class CommandThatLosesItsServer : public ConsoleCommandForTests {
 public:
  CommandThatLosesItsServer(ConsoleFrontController& controller, const HostID& server)
      : controller_(controller), server_(server) {}
  void Execute(IConsoleCommandExecutionContext&, IAsyncOperationController*,
               IConsoleCommandResult&) override {
    reporter = std::thread([this] {
      controller_.RefreshPermissions(server_);
      reported = true;
      done_.set_value();
    });
    reportedInTime = done_.get_future().wait_for(std::chrono::seconds(20)) ==
                     std::future_status::ready;
  }

  std::thread reporter;
  std::atomic<bool> reported{false};
  bool reportedInTime = false;

 private:
  ConsoleFrontController& controller_;
  HostID server_;
  std::promise<void> done_;
};

class LostConnectionTest : public test_support::LoggedInPeerTest {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  // The pop-ups a loss leaves open close with the manager, before the application goes.
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LoggedInPeerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LoggedInPeerTest::TearDown();
  }
  std::string LostText() const {
    return std::string("Connection to ").append(host_.GetValueText()).append(" has been lost");
  }

  ConsoleFrontController controller_;
  ViewRecorder views_;
};

// The worker returns only once the UI thread has handled the loss.
TEST_F(LostConnectionTest, AWorkersReportIsHandledOnTheUiThreadBeforeItReturns) {
  ui::testing::ModalScript script;
  std::atomic<int> updatesWhenReturned{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    controller_.OnHostLoseConnection(host_, false, 0);
    updatesWhenReturned = static_cast<int>(views_.Count("UpdateHostItem"));
    done = true;
  });
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(updatesWhenReturned.load(), 1);
  EXPECT_TRUE(views_.updatedOnUiThread.load());
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << "no reconnect offered: a pop-up only";
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 1);
}

// A worker that reports a loss waits while the UI thread shows the error in its modal loop,
// until the user has closed it.
TEST_F(LostConnectionTest, AWorkersReportWaitsUntilTheErrorIsClosed) {
  ui::testing::ModalScript script;
  std::atomic<bool> closed{false};
  std::atomic<bool> returnedBeforeClose{false};
  std::atomic<bool> done{false};
  TaskDialogAnswer close;
  close.before = [&](ui::TaskDialog& dialog) {
    closed = true;
    dialog.Close(2);
  };
  script.AnswerTaskDialog(close);
  std::thread worker([&] {
    controller_.OnHostLoseConnection(host_, true, 0);
    returnedBeforeClose = !closed.load();
    done = true;
  });
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_FALSE(returnedBeforeClose.load());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, LostText());
}

// The UI thread waits for a command run without progress; a loss its worker reports meanwhile
// is handled in that wait, not after it (the worker waits for the handling).
TEST_F(LostConnectionTest, ACommandWithoutProgressHasItsWorkersLossHandledWhileItWaits) {
  ui::testing::ModalScript script;  // closes the error by its close box: no reconnect
  peer_.Stop();
  CommandThatLosesItsServer command(controller_, host_);
  ConsoleCommandContext context;
  context.SetCommand(&command);
  ConsoleCommandResult result;
  ASSERT_TRUE(controller_.RunCommandAsync(context, result, "Working", false, nullptr, false));
  EXPECT_TRUE(command.reportedInTime) << "the UI thread and the worker waited for each other";
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return command.reported.load(); }));
  command.reporter.join();
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, LostText());
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
}

// A worker that holds the exclusive access and loses its server waits for the UI thread to
// handle the loss before it gives the access back; the UI thread's wait for the access (on the
// test's clock) handles it.
TEST_F(LostConnectionTest, TheUiThreadsWaitForExclusiveAccessHandlesTheHoldersLoss) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  ui::testing::ModalScript script;  // closes the error by its close box: no reconnect
  ASSERT_TRUE(controller_.TryLockExclusiveAccess());  // the holder's
  std::atomic<bool> reported{false};
  std::thread reporter([&] {
    controller_.OnHostLoseConnection(host_, true, 0);
    reported = true;
  });
  // The holder moves the test's clock on for the waiting UI thread: until its loss is handled
  // (or ten seconds have passed), then, with the access given back, until the UI thread has it.
  std::atomic<bool> taken{false};
  bool reportedWhileHeld = false;
  std::thread holder([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reported.load() && std::chrono::steady_clock::now() < giveUp) {
      clock.Advance(2000);
      std::this_thread::yield();
    }
    reportedWhileHeld = reported.load();
    controller_.UnlockExclusiveAccess();
    while (!taken.load()) {
      clock.Advance(1000);
      std::this_thread::yield();
    }
  });
  {
    const ConsoleFrontController::ConsoleAutoExclusiveAccessLock access(&controller_);
    taken = true;
  }
  holder.join();
  EXPECT_TRUE(reportedWhileHeld) << "the UI thread and the holder waited for each other";
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return reported.load(); }));
  reporter.join();
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
}

TEST_F(LostConnectionTest, TheMessageNamesTheServerAndAnswersForOneOfTwoReports) {
  ui::testing::ModalScript script;  // closes the error by its close box: no reconnect
  controller_.OnHostLoseConnection(host_, true, 0);
  controller_.OnHostLoseConnection(host_, true, 0);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, LostText());
  // The tree updates the server's row and the details view shows the selection again.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{
                                std::string("UpdateHostItem ").append(host_.GetValueText()),
                                "Details.SelectItem 0"}));
}

TEST_F(LostConnectionTest, ALostApplianceChannelLeavesTheServerConnected) {
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::ConnectServiceChannel(host_, &response, peer_.service_port()), 0);
  ASSERT_NE(LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), 1000), nullptr);
  ui::testing::ModalScript script;
  controller_.OnHostLoseConnection(host_, true, 1000);
  EXPECT_EQ(LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), 1000), nullptr);
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_));
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_TRUE(views_.Calls().empty());
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 0);
}

// A numbered channel whose loss is reported after the main connection went is closed too: the
// report of the server's loss left it open.
TEST_F(LostConnectionTest, AChannelLostAfterTheMainConnectionIsClosedAsWell) {
  CLVResponse response;
  unsigned channel = 0;
  ASSERT_EQ(LumivaneFacade::OpenChannel(host_, &response, &channel), 0);
  ASSERT_NE(LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), channel), nullptr);
  ui::testing::ModalScript script;
  controller_.OnHostLoseConnection(host_, false, 0);
  ASSERT_FALSE(LumivaneFacade::IsConnected(host_));
  const std::vector<std::string> callsAfterTheServersLoss = views_.Calls();
  controller_.OnHostLoseConnection(host_, true, channel);
  EXPECT_EQ(LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), channel), nullptr);
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << "the channel's loss is not reported again";
  EXPECT_EQ(views_.Calls(), callsAfterTheServersLoss);
}

TEST_F(LostConnectionTest, ReconnectRunsOnlyWhenItsButtonIsPressed) {
  HostID reconnected;
  controller_.SetReconnect([&](const HostID& server) { reconnected = server; });
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(30));
  controller_.OnHostLoseConnection(host_, true, 0);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(reconnected.GetKey(), host_.GetKey());
}

// Nothing installed: Reconnect connects as Connect does, so a server that is down says so.
TEST_F(LostConnectionTest, ReconnectToAServerThatIsDownTriesAndSaysSo) {
  // The password saved, so that the reconnect logs in without asking.
  GetConnectionsStorage().SetConnectionState(host_, 0, "root", peer_.password());
  peer_.Stop();
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(30));
  script.AnswerDialog([](ui::Dialog&) {});  // the login's wait ends by itself
  controller_.OnHostLoseConnection(host_, true, 0);
  ASSERT_GE(script.task_dialogs_shown().size(), 2u) << "the reconnect's own answer";
  const ui::TaskDialogContents& answer = script.task_dialogs_shown()[1];
  EXPECT_NE((answer.main_instruction + answer.content).find("Service not found"), std::string::npos)
      << answer.main_instruction << answer.content;
}

// The login's wait run cancelled at once, as the script cancels a run it has no answer for:
// the reconnect still takes the login's own outcome, never the empty reply of unfinished work.
TEST_F(LostConnectionTest, AReconnectWhoseWaitEndsBeforeItsLoginIsNotTakenForALogin) {
  GetConnectionsStorage().SetConnectionState(host_, 0, "root", peer_.password());
  peer_.Stop();
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(30));
  controller_.OnHostLoseConnection(host_, true, 0);
  EXPECT_GE(script.unanswered(), 1) << "the wait was cancelled";
  ASSERT_GE(script.task_dialogs_shown().size(), 2u);
  const ui::TaskDialogContents& answer = script.task_dialogs_shown()[1];
  EXPECT_NE(answer.content.find("Service not found"), std::string::npos) << answer.content;
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 1);
}

TEST_F(LostConnectionTest, WithoutReconnectOnlyAPopUpIsShown) {
  ui::testing::ModalScript script;
  controller_.OnHostLoseConnection(host_, false, 0);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  EXPECT_EQ(views_.Count("UpdateHostItem"), 1u);
}

}  // namespace
