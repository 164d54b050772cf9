// The network interface dialog in a real window over the storage service's own command
// handlers, which report the server's interfaces and the ports it listens on.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/server/network_interface_dialog.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/network_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

class ServerOptionsInterfaceDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    ASSERT_TRUE(controller_.RefreshNetworkInterfaces(host_));
    ASSERT_TRUE(controller_.RefreshPorts(host_));
    ASSERT_TRUE(controller_.RefreshDefaultListenPort(host_));
  }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  struct Outcome {
    std::string message;  // the error shown, "" when OK closed the dialog
    std::string opened;   // address and port as the dialog opened
    bool addressEnabled = false;
    bool okEnabled = false;
  };
  // Runs `dialog`; `act` types into it before OK is pressed once.
  Outcome Run(NetworkInterfaceDialog& dialog, const std::function<void(ui::Dialog&)>& act,
              const char* screenshot = nullptr) {
    constexpr uint32_t kAct = ui::msg::kUser + 94;
    Outcome outcome;
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk), ui::testing::kMayNotCome);
    script.AnswerDialog([&](ui::Dialog&) {
      dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
        outcome.opened = dialog.GetDlgItemText(NetworkInterfaceDialog::kAddressCombo) + ":" +
                         dialog.GetDlgItemText(NetworkInterfaceDialog::kPortEdit);
        outcome.addressEnabled = dialog.GetDlgItem(NetworkInterfaceDialog::kAddressCombo)->IsEnabled();
        outcome.okEnabled = dialog.GetDlgItem(ui::id::kOk)->IsEnabled();
        act(dialog);
        if (screenshot != nullptr) {
          EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, server_dialogs_testing::ScreenshotPath(screenshot)));
        }
        dialog.PressButton(ui::id::kOk);
        server_dialogs_testing::CancelUnlessEnded(dialog);
        return 0;
      });
      dialog.Post(kAct);
    });
    const int result = dialog.DoModal();
    if (!script.task_dialogs_shown().empty()) {
      outcome.message = script.task_dialogs_shown().front().content;
    } else if (result != ui::id::kOk) {
      outcome.message = "not closed by OK";
    }
    return outcome;
  }
  static std::function<void(ui::Dialog&)> Type(const std::string& address, const std::string& port) {
    return [address, port](ui::Dialog& dialog) {
      dialog.SetDlgItemText(NetworkInterfaceDialog::kAddressCombo, address);
      dialog.SetDlgItemText(NetworkInterfaceDialog::kPortEdit, port);
    };
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
};

TEST_F(ServerOptionsInterfaceDialogTest, ANewInterfaceIsCheckedAgainstTheServersPorts) {
  const struct {
    const char* address;
    const char* port;
    const char* message;
    const char* result;  // address:port returned when accepted
  } cases[] = {
      {"10.1", "3300", "", "10.0.0.1:3300"},
      {"127.0.0.1", "3300", "", "127.0.0.1:3300"},
      {"0.0.0.0", "3260", "Incorrect IP Address Value", ""},
      {"255.255.255.255", "3260", "Incorrect IP Address Value", ""},
      {"node.lab", "3260", "Incorrect IP Address Value", ""},
      {"", "3260", "IP Address is not set", ""},
      {"10.0.0.1", "", "Port Number is not set", ""},
      {"10.0.0.1", "70000", "Incorrect Port Number Value", ""},
      {"10.0.0.1", "0", "Incorrect Port Number Value", ""},
      {"127.0.0.1", "3260", "Network Interface is already registered", ""},
  };
  for (const auto& c : cases) {
    NetworkInterfaceDialog dialog(host_, "IDS_DLG_EDIT_NETWORK_INTERFACE_ADD_TITLE");
    const Outcome outcome = Run(dialog, Type(c.address, c.port));
    EXPECT_EQ(outcome.message, c.message) << c.address << ":" << c.port;
    EXPECT_EQ(outcome.opened, ":3260") << "a new interface offers the listening port";
    if (*c.result != '\0') {
      EXPECT_EQ(dialog.GetAddress().GetValueText() + ":" + dialog.GetPort().GetValueText(), c.result);
      EXPECT_TRUE(dialog.IsInterfaceEnabled());
    }
  }
  NetworkInterfaceDialog off(host_, "IDS_DLG_EDIT_NETWORK_INTERFACE_ADD_TITLE");
  EXPECT_EQ(Run(off,
                [](ui::Dialog& dialog) {
                  Type("10.0.0.2", "3261")(dialog);
                  dialog.CheckDlgButton(NetworkInterfaceDialog::kEnableBox, 0);
                },
                "interface_dialog")
                .message,
            "");
  EXPECT_FALSE(off.IsInterfaceEnabled());
}

TEST_F(ServerOptionsInterfaceDialogTest, AnExistingInterfaceChangesOnlyItsSwitch) {
  const SharedPtr<LumivaneNetworkInterface> listened(
      new LumivaneNetworkInterface(WWTIPAddress("127.0.0.1"), ZIZPortNumber(3260)));
  NetworkInterfaceDialog modify(host_, "IDS_DLG_EDIT_NETWORK_INTERFACE_MODIFY_TITLE", listened, true, false);
  const Outcome outcome = Run(modify, [](ui::Dialog& dialog) {
    dialog.CheckDlgButton(NetworkInterfaceDialog::kEnableBox, 0);
  });
  EXPECT_EQ(outcome.message, "") << "not checked: the server has it";
  EXPECT_EQ(outcome.opened, "127.0.0.1:3260");
  EXPECT_FALSE(outcome.addressEnabled);
  EXPECT_FALSE(modify.IsInterfaceEnabled());

  NetworkInterfaceDialog readOnly(host_, "IDS_DLG_EDIT_NETWORK_INTERFACE_MODIFY_TITLE", listened, true, true);
  const Outcome locked = Run(readOnly, [](ui::Dialog&) {});
  EXPECT_FALSE(locked.okEnabled);
  EXPECT_EQ(locked.message, "not closed by OK");

  // Given empty, the interface is asked for as a new one, checks included.
  const SharedPtr<LumivaneNetworkInterface> empty(new LumivaneNetworkInterface(WWTIPAddress(), ZIZPortNumber()));
  NetworkInterfaceDialog blank(host_, "IDS_DLG_EDIT_NETWORK_INTERFACE_MODIFY_TITLE", empty, true, false);
  const Outcome asked = Run(blank, Type("0.0.0.0", "3260"));
  EXPECT_TRUE(asked.addressEnabled);
  EXPECT_EQ(asked.message, "Incorrect IP Address Value");
  EXPECT_TRUE(blank.GetAddress().IsEmpty());
}

}  // namespace
