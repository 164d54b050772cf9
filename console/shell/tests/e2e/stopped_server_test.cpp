// The main window over a storage service in a process of its own that stops answering (SIGSTOP)
// while the console is connected: a command of the window waits for it behind the console's
// wait dialog, the window thread serving meanwhile, and the command ends with the service's
// answer once it goes on (SIGCONT), or as a lost server once it is killed.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "console/model/connection.h"
#include "console/model/testing/image_file_device.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "tests/support/loopback_service.h"

namespace {

class StoppedServer : public MainWindowOverNode {
 protected:
  void SetUp() override {
    SetFrontController(&controller_);
    MainWindowOverNode::SetUp();
  }
  ::testing::AssertionResult StartNode() override {
    std::string error;
    if (!test_support::StartLoopbackService(service_, data_.path(), &ports_, &error)) {
      return ::testing::AssertionFailure() << error;
    }
    host_ = HostID("127.0.0.1", std::to_string(ports_.control));
    CLVResponse response;
    if (LumivaneFacade::Login(host_, &response, "root", ports_.password, 0) != 0 || !response.IsOK()) {
      return ::testing::AssertionFailure() << "no login: " << response.GetDescription();
    }
    return ::testing::AssertionSuccess();
  }
  void TearDown() override {
    if (service_.IsRunning()) kill(service_.pid(), SIGCONT);
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
  }

  // The window's Refresh with the service stopped; `inWait` runs inside the wait dialog.
  void RefreshWithTheServiceStopped(const std::function<void(ui::Dialog&)>& inWait) {
    Select(host_.GetValueText(), SnapinItem::kServer);
    ASSERT_EQ(kill(service_.pid(), SIGSTOP), 0);
    script_.WatchWait(inWait);
    frame_->WindowProc(ui::msg::kCommand, shell_command::kToolbarRefresh, 0);
    ui::ProcessPendingMessages();
  }

  test_support::ChildProcess service_;
  test_support::LoopbackServicePorts ports_;
  ui::testing::ModalScript script_{[](const std::string&) {}};
};

TEST_F(StoppedServer, ACommandWaitsBehindTheWaitDialogWithTheWindowServedAndEndsWithTheAnswer) {
  // A device the console does not know of yet.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "behind", "C:\\behind.img", 1));
  ASSERT_EQ(connection_->FindDeviceByName("behind").Get(), nullptr);
  bool served = false;
  std::string waitText;
  RefreshWithTheServiceStopped([&](ui::Dialog& wait) {
    // The window thread runs what other threads hand it, and the main window paints.
    ui::PostToUiThread([&] { served = true; });
    ui::ProcessPendingMessages();
    waitText = wait.GetDlgItemText(1075);
    EXPECT_TRUE(ui::testing::SaveScreenshot(wait, ui::testing::ScreenshotPath("stopped_server", "wait_dialog")));
    EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("stopped_server", "window")));
    kill(service_.pid(), SIGCONT);
  });
  ASSERT_EQ(script_.waits_shown().size(), 1u) << "the command waited behind the wait dialog";
  EXPECT_TRUE(served);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 0u) << "no message: the service answered";
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_NE(connection_->FindDeviceByName("behind").Get(), nullptr) << "the refresh read the service";
}

TEST_F(StoppedServer, AServiceKilledWhileTheCommandWaitsLeavesTheServerLostAndTheWindowAlive) {
  RefreshWithTheServiceStopped([&](ui::Dialog&) { kill(service_.pid(), SIGKILL); });
  ASSERT_EQ(script_.waits_shown().size(), 1u);
  ASSERT_GE(script_.task_dialogs_shown().size(), 1u) << "the lost connection is told";
  EXPECT_NE(connection_->GetState(), Connection::kConnected);
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  // The window goes on: its Refresh of the lost server asks nothing more of the service.
  frame_->WindowProc(ui::msg::kCommand, shell_command::kToolbarRefresh, 0);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(frame_->IsCreated());
}

}  // namespace
