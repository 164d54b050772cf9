// The main window over a storage service in a process of its own that stops answering (SIGSTOP)
// while the console is connected: a command of the window waits for it behind the console's
// wait dialog, the window thread serving meanwhile, and the command ends with the service's
// answer once it goes on (SIGCONT), or as a lost server once it is killed.
#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/testing/image_file_device.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "platform/os/tests/temp_folder.h"
#include "tests/support/loopback_service.h"
#include "tests/support/freeze.h"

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
    test_support::ThawChild(service_.pid());
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
  }

  // The window's Refresh with the service stopped; `inWait` runs inside the wait dialog.
  void RefreshWithTheServiceStopped(const std::function<void(ui::Dialog&)>& inWait) {
    Select(host_.GetValueText(), SnapinItem::kServer);
    ASSERT_TRUE(test_support::FreezeChild(service_.pid()));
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
    test_support::ThawChild(service_.pid());
  });
  // The first wait is the stopped service's (it went on from inside it); a later command of the
  // refresh shows a wait of its own only when it is slow, as on a loaded machine.
  ASSERT_GE(script_.waits_shown().size(), 1u) << "the command waited behind the wait dialog";
  EXPECT_TRUE(served) << "the stopped service's wait ran the window thread's work";
  EXPECT_EQ(script_.task_dialogs_shown().size(), 0u) << "no message: the service answered";
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_NE(connection_->FindDeviceByName("behind").Get(), nullptr) << "the refresh read the service";
}

TEST_F(StoppedServer, AServiceKilledWhileTheCommandWaitsLeavesTheServerLostAndTheWindowAlive) {
  const auto started = std::chrono::steady_clock::now();
  RefreshWithTheServiceStopped([&](ui::Dialog&) { service_.Signal(SIGKILL); });
  const auto took = std::chrono::steady_clock::now() - started;
  // The connection the kill closes ends the command, far inside its reply time-out (40 s).
  EXPECT_LT(took, std::chrono::seconds(LumivaneFacade::CommandTimeout() / 4))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  ASSERT_EQ(script_.waits_shown().size(), 1u);
  ASSERT_GE(script_.task_dialogs_shown().size(), 1u) << "the lost connection is told";
  EXPECT_NE(connection_->GetState(), Connection::kConnected);
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  // The window goes on: its Refresh of the lost server asks nothing more of the service.
  frame_->WindowProc(ui::msg::kCommand, shell_command::kToolbarRefresh, 0);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(frame_->IsCreated());
}

// A service that stays stopped: the refresh ends within one reply time-out (2 s here) and the
// server shows as lost, the window served meanwhile; the refresh's later commands wait no more.
TEST_F(StoppedServer, AServiceThatStaysStoppedIsShownLostWithinOneReplyTimeOut) {
  LumivaneFacade::SetCommandTimeout(2);
  struct Restored {
    ~Restored() { LumivaneFacade::SetCommandTimeout(0); }
  } restored;
  const auto started = std::chrono::steady_clock::now();
  RefreshWithTheServiceStopped([](ui::Dialog&) {});
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return connection_->GetState() != Connection::kConnected; }, 20000));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(10)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_GE(script_.task_dialogs_shown().size(), 1u) << "the lost connection is told";
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("stopped_server", "frozen_lost")));
}

// The remote command's bytes (as another process sends them): command 0, the records' size and
// the records, each a UTF-16 host of 128 bytes and a port.
std::vector<uint8_t> AddServersCommand(const std::vector<std::pair<std::string, int32_t>>& records) {
  std::vector<uint8_t> bytes;
  const auto put = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0);
  put(static_cast<uint32_t>(records.size() * 132));
  for (const auto& [host, port] : records) {
    std::vector<uint8_t> field(128, 0);
    for (std::size_t c = 0; c < host.size() && c < 63; ++c) field[2 * c] = static_cast<uint8_t>(host[c]);
    bytes.insert(bytes.end(), field.begin(), field.end());
    put(static_cast<uint32_t>(port));
  }
  return bytes;
}

// A remote add-servers command whose new server does not answer: its records are worked through
// behind the wait dialog, which tells how far the command has come, the window thread serving
// meanwhile; the server joins the store and the tree once it answers.
TEST_F(StoppedServer, ARemoteAddServersCommandWorksThroughItsRecordsBehindTheWaitDialog) {
  test_support::ChildProcess silent;
  test_support::LoopbackServicePorts silentPorts;
  os::testing::TempFolder silentData;
  std::string error;
  ASSERT_TRUE(test_support::StartLoopbackService(silent, silentData.path(), &silentPorts, &error)) << error;
  ASSERT_TRUE(test_support::FreezeChild(silent.pid()));
  const HostID newServer("127.0.0.1", std::to_string(silentPorts.control));
  const std::vector<uint8_t> bytes = AddServersCommand(
      {{"127.0.0.1", silentPorts.control}, {"127.0.0.1", silentPorts.control}, {"", 3261}, {"127.0.0.1", 0}});
  const ui::CopyData copy{0, static_cast<uint32_t>(bytes.size()), bytes.data()};
  bool served = false;
  std::string shown;
  script_.WatchWait([&](ui::Dialog& wait) {
    ui::PostToUiThread([&] { served = true; });
    ui::ProcessPendingMessages();
    if (auto* dialog = dynamic_cast<CWaitDlg*>(&wait)) shown = dialog->GetShownMarkup(CWaitDlg::kMainTextId);
    EXPECT_TRUE(ui::testing::SaveScreenshot(wait, ui::testing::ScreenshotPath("stopped_server", "remote_add_servers")));
    test_support::ThawChild(silent.pid());
  });
  frame_->WindowProc(ui::msg::kCopyData, 0, reinterpret_cast<intptr_t>(&copy));
  ASSERT_EQ(script_.waits_shown().size(), 1u) << "one wait for the whole command";
  EXPECT_TRUE(served);
  EXPECT_NE(shown.find("Adding server 1 of 4"), std::string::npos) << shown;
  const SharedPtr<Connection> added = GetConnectionsStorage().FindConnection(newServer);
  ASSERT_NE(added.Get(), nullptr);
  EXPECT_NE(added->GetProductDescriptor().Get(), nullptr) << "the server's greeting named its product";
  EXPECT_EQ(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "0")).Get(), nullptr);
  // The tree shows it (under the name the address's lookup gave), its row focused.
  const SharedPtr<SnapinItem> focused = Tree().GetSelectedItem();
  ASSERT_NE(focused.Get(), nullptr);
  EXPECT_EQ(focused->GetHostID().GetValueText(), added->GetHostID().GetValueText());
}

// A node killed while the Add Target wizard is open: the wizard's next command finds the
// connection gone, and the message that says so names the server and the wizard while the
// wizard is still up under it; the wizard closes once the message is answered.
class ServerKilledMidWizard : public StoppedServer {
 protected:
  void SetUp() override {
    StoppedServer::SetUp();
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    controller_.SetDeviceWizards(nullptr);
    StoppedServer::TearDown();
  }
  // Runs the main window's `command`; its wizard's described first page is filled by `fill`,
  // the service killed, and Next pressed. Checks that the first message names the server and
  // the wizard while the wizard is still up, that `after` (what the page's check could not do)
  // follows it, if given, and that the wizard closes after them; `shot` names the screenshots.
  void KillDuringTheWizardOf(unsigned command, const std::function<void(WizardPageGeneric&)>& fill,
                             const std::string& shot, const std::string& after = {}) {
    Select(host_.GetValueText(), SnapinItem::kServer);
    WizardFormTemplate* running = nullptr;
    ui::WindowHandle runningWindow = 0;
    std::string wizardName;
    bool upWhenTold = false;
    ui::testing::TaskDialogAnswer told;
    told.before = [&](ui::TaskDialog& message) {
      upWhenTold = running != nullptr && running->IsCreated() && running->IsVisible();
      if (upWhenTold) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(*running, ui::testing::ScreenshotPath("stopped_server", shot)));
      }
      ASSERT_NE(message.window(), nullptr);
      EXPECT_TRUE(
          ui::testing::SaveScreenshot(*message.window(), ui::testing::ScreenshotPath("stopped_server", shot + "_message")));
      message.Close(ui::id::kOk);
    };
    script_.AnswerTaskDialog(told);
    if (!after.empty()) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardFormTemplate&>(dialog);
      running = &sheet;
      runningWindow = sheet.handle();
      wizardName = sheet.GetText();
      auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(sheet.GetActiveIndex()));
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->IsLaidOut(); }));
      fill(*page);
      ASSERT_TRUE(service_.Signal(SIGKILL));
      ASSERT_TRUE(service_.WaitForExit(10000).has_value());
      sheet.PressButton(ui::psbtn::kNext);
      // The close comes by a posted message: the wizard ends its run once it is served (a
      // wizard still up then is left by Cancel, so the test ends).
      if (!ui::testing::PumpUntil([&] { return !sheet.IsVisible(); }, 10000)) {
        ADD_FAILURE() << "the wizard stays up on page " << sheet.GetActiveIndex();
        sheet.PressButton(ui::psbtn::kCancel);
      }
    });
    frame_->WindowProc(ui::msg::kCommand, command, 0);
    EXPECT_FALSE(wizardName.empty()) << "the wizard has a name to be told by";
    std::string shown;
    for (const auto& message : script_.task_dialogs_shown()) shown += "[" + message.content + "]";
    ASSERT_EQ(script_.task_dialogs_shown().size(), after.empty() ? 1u : 2u) << shown;
    if (!after.empty()) {
      EXPECT_EQ(script_.task_dialogs_shown()[1].content, after);
    }
    EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Connection to " + host_.GetValueText() +
                                                           " has been lost. The wizard \"" + wizardName +
                                                           "\" cannot go on without it and closes.");
    EXPECT_TRUE(upWhenTold) << "told before the wizard closed";
    EXPECT_FALSE(ui::Window::IsWindow(runningWindow)) << "the wizard closed after the message";
    EXPECT_FALSE(LumivaneFacade::IsConnected(host_));
    EXPECT_NE(connection_->GetState(), Connection::kConnected);
  }
  static void Type(WizardPageGeneric& page, const char* control, const std::string& text) {
    const SharedPtr<WizardPageControl> found = page.FindControl(control);
    ASSERT_NE(found.Get(), nullptr) << control;
    found->GetControlWindow()->SetText(text);
  }

  ConsoleAddDeviceWizards wizards_;
};

TEST_F(ServerKilledMidWizard, AddTargetSaysWhichServerAndWizardBeforeItCloses) {
  KillDuringTheWizardOf(
      shell_command::kAddEmptyTarget,
      [](WizardPageGeneric& page) {
        auto* name = dynamic_cast<WizardControlInputTargetName*>(page.FindControl("targetName").Get());
        ASSERT_NE(name, nullptr);
        name->GetAliasBox()->GetControlWindow()->SetText("Lost 1");
      },
      "lost_mid_wizard");
}

TEST_F(ServerKilledMidWizard, AddDeviceSaysWhichServerAndWizardBeforeItCloses) {
  constexpr unsigned kImageFileCommand = 11115;
  KillDuringTheWizardOf(
      kImageFileCommand,
      [](WizardPageGeneric& page) {
        Type(page, "deviceName", "lost");
        Type(page, "size", "8");
        Type(page, "imageFile", "C:\\images\\lost.img");
      },
      "lost_mid_add_device", "The image file could not be created");
}

}  // namespace
