// The add-server dialog's checks of a typed host, in a real window: illegal characters, servers
// the console or the backup console holds already, a live node reached by address, and the
// backup form's fixed port.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/backup/model/backup_servers_storage.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/temporary_folder.h"

namespace {

// shown_ lists template ids in the order the dialogs opened, so a confirmation that had to wait
// reads as the add-server template followed by this one.
constexpr int kWaitTemplate = 170;

// Each TypeAndConfirm call replaces shown_, messages_ and infos_, so they have to be checked
// before the next call. Connections are kept globally and outlive a test, so those in held_ are
// removed in TearDown.
class AddServerInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_dialogs_testing::PrepareConsole(); }
  void TearDown() override {
    for (const HostID& server : held_) GetConnectionsStorage().RemoveConnection(server);
  }

  // Types `host` and `port` into a collapsed dialog of `mode` and presses OK once, answering the
  // message boxes with OK; a wait dialog that OK opens closes by itself. The result of the run
  // (IDOK, or IDCANCEL when OK kept it open); what was shown stays in shown_ and messages_.
  int TypeAndConfirm(int mode, const std::string& host, const std::string& port,
                     std::function<void(CHostNewAdd&)> before = {}) {
    // A new script for each call means the lists of shown dialogs start empty, and a test can
    // compare them exactly without subtracting earlier runs.
    ui::testing::ModalScript script;
    CHostNewAdd dialog(false, mode, true);
    script.AnswerDialog([&](ui::Dialog&) {
      // Both answers are optional because a run needs different ones: a refused input brings a
      // message box and no wait dialog, an accepted one may bring the wait dialog alone.
      script.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
      script.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk), ui::testing::kMayNotCome);
      // Runs before anything is typed, so `before` sees the fields as the dialog filled them.
      if (before) before(dialog);
      dialog.SetDlgItemText(CHostNewAdd::kHostEdit, host);
      // An empty `port` leaves the field as it is, which the backup form needs because its port
      // field is disabled.
      if (!port.empty()) dialog.SetDlgItemText(CHostNewAdd::kPortEdit, port);
      dialog.PressButton(ui::id::kOk);
      // If OK refused the input, the dialog is still open and would keep DoModal from returning.
      // Cancelling it here is what turns a refusal into the kCancel that the tests look for.
      server_dialogs_testing::CancelUnlessEnded(dialog);
    });
    const int result = dialog.DoModal();
    infos_ = dialog.GetHostInfos();
    shown_ = script.dialogs_shown();
    messages_ = script.task_dialogs_shown();
    return result;
  }
  // Gives "" when no message box came, so a missing message shows up as a plain mismatch in the
  // test.
  std::string LastMessage() const {
    if (messages_.empty()) return "";
    return messages_.back().main_instruction + messages_.back().content;
  }
  std::string LastCaption() const { return messages_.empty() ? "" : messages_.back().title; }

  std::vector<int> shown_;
  std::vector<ui::TaskDialogContents> messages_;
  std::vector<HostID> held_;
  std::vector<CHostNewAdd::HostInfo> infos_;
};

TEST_F(AddServerInput, TheDialogShowsTheConsolesAddServersIcon) {
  // The console's table gives icon 345 the theme's "list-add".
  static constexpr ui::ThemeIconName kAddServers[] = {{345, "list-add"}};
  ui::ResourceIcons().UseThemeNames(kAddServers);
  ui::Size icon;
  // The host "a b" is illegal, so OK is refused without a wait. The result is ignored, since the
  // run only serves to have the dialog open while `before` reads its icon.
  TypeAndConfirm(CHostNewAdd::kStorageServers, "a b", "3261",
                 [&](CHostNewAdd& dialog) { icon = ui::GetWindowIcon(dialog, ui::WindowIconSize::kSmall).size(); });
  // The icon table is shared, so the theme names are cleared again for the tests that follow.
  ui::ResourceIcons().UseThemeNames({});
  EXPECT_EQ(icon, (ui::Size{16, 16}));
}

TEST_F(AddServerInput, IllegalSymbolsKeepTheDialogOpenBeforeAnyWait) {
  // One host each for the space, the colon, the backslash and the comma. "srv:3261" shows that a
  // port cannot be typed as part of the host.
  for (const char* host : {"a b", "srv:3261", "x\\y", "a,b"}) {
    EXPECT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, host, "3261"), ui::id::kCancel) << host;
    EXPECT_EQ(LastMessage(), "Host Name cannot contain illegal Symbols \\ / : < > | , ~ ! # $ % ^ &") << host;
    EXPECT_EQ(shown_, std::vector<int>{CHostNewAdd::kTemplateId}) << "no wait dialog for " << host;
  }
}

TEST_F(AddServerInput, APortOutsideOneTo65535IsRefusedBeforeAnyWait) {
  // 0 and 65536 are the nearest values outside the range. Cut down to 16 bits, 99999 would become
  // 34463 and look valid, so the check has to come before any narrowing. "3261x" shows that
  // leading digits are not enough.
  for (const char* port : {"99999", "65536", "0", "-1", "port", "3261x"}) {
    EXPECT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, "127.0.0.1", port), ui::id::kCancel) << port;
    EXPECT_EQ(LastMessage(), "Incorrect Port Number") << port;
    EXPECT_EQ(shown_, std::vector<int>{CHostNewAdd::kTemplateId}) << "no wait dialog for " << port;
  }
}

TEST_F(AddServerInput, AHeldServerIsRefusedBeforeAnyWaitDialog) {
  const HostID held("", "10.77.3.1", "3261");
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(held, {}, "", {}, true));
  held_.push_back(held);
  EXPECT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, "10.77.3.1", "3261"), ui::id::kCancel);
  EXPECT_EQ(LastMessage(), "Host already exists");
  EXPECT_EQ(LastCaption(), held.GetValueText());
  EXPECT_EQ(shown_, std::vector<int>{CHostNewAdd::kTemplateId});
}

TEST_F(AddServerInput, ALiveNodeTypedByAddressComesBackWithItsProduct) {
  // Declared before the node, so it is destroyed after it: the node is gone before its folder is
  // removed.
  test_support::TemporaryFolder folder("add-server-node");
  std::unique_ptr<storage_service::StorageNode> node;
  HostID host;
  ASSERT_TRUE(console_testing::StartLoggedInNode(folder.path(), node, host));
  const std::string port = host.GetPort().GetValueText();
  ASSERT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, "127.0.0.1", port), ui::id::kOk);
  // The exact list shows that one wait dialog came after the add-server dialog and no other
  // followed.
  EXPECT_EQ(shown_, (std::vector<int>{CHostNewAdd::kTemplateId, kWaitTemplate}));
  ASSERT_EQ(infos_.size(), 1u);
  EXPECT_EQ(infos_[0].server.GetKey(), "127.0.0.1:" + port);
  EXPECT_EQ(infos_[0].server.GetHostName(), "LOCALHOST") << "the reverse name, upper-case";
  ASSERT_TRUE(infos_[0].product.Get() != nullptr);
  EXPECT_TRUE(infos_[0].product->IsValid());
  EXPECT_EQ(infos_[0].product->GetVersionMajor(), 8);

  // The same server typed again once the console holds it.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(infos_[0].server, {}, "", infos_[0].product, true));
  // Copied now because the next TypeAndConfirm overwrites infos_, and TearDown still needs the
  // server.
  held_.push_back(infos_[0].server);
  EXPECT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, "127.0.0.1", port), ui::id::kCancel);
  EXPECT_EQ(LastMessage(), "Host already exists");
  CLVResponse response;
  // Ends the session that StartLoggedInNode opened, while the node is still alive; it is destroyed
  // when the test returns.
  LumivaneFacade::Logoff(host, &response, 0);
}

TEST_F(AddServerInput, AnUnreachableServerIsAddedWithoutAProductAndTheNameStaysUpperCase) {
  ASSERT_EQ(TypeAndConfirm(CHostNewAdd::kStorageServers, "localhost", "1"), ui::id::kOk);
  ASSERT_EQ(infos_.size(), 1u);
  EXPECT_EQ(infos_[0].server.GetHostName(), "LOCALHOST");
  EXPECT_EQ(infos_[0].server.GetKey(), "127.0.0.1:1");
  EXPECT_TRUE(infos_[0].product.Get() == nullptr) << "nothing answered on port 1";
}

TEST_F(AddServerInput, TheBackupFormKeepsTheDefaultPortAndRefusesAHeldBackupServer) {
  const HostID backup("", "10.77.4.1", "3261");
  // Backup servers have a storage of their own, which TearDown does not touch, so the last line of
  // the test removes this one. The checks in between are EXPECTs, which do not return early, so
  // that line is reached even when one fails.
  ASSERT_TRUE(GetBackupServersStorage().AddServer(SharedPtr<BackupServer>(new BackupServer(backup))));
  std::string caption;
  bool portEnabled = true;
  // No port is typed, so the held server is matched by the typed address together with the 3261
  // already in the field.
  EXPECT_EQ(TypeAndConfirm(CHostNewAdd::kBackupServers, "10.77.4.1", "",
                           [&](CHostNewAdd& dialog) {
                             caption = dialog.GetText();
                             portEnabled = dialog.GetDlgItem(CHostNewAdd::kPortEdit)->IsEnabled();
                             EXPECT_EQ(dialog.GetDlgItemText(CHostNewAdd::kPortEdit), "3261");
                           }),
            ui::id::kCancel);
  EXPECT_EQ(caption, "Add Existing Backup Server");
  EXPECT_FALSE(portEnabled);
  EXPECT_EQ(LastMessage(), "Host already exists");
  EXPECT_EQ(LastCaption(), backup.GetValueText());
  EXPECT_TRUE(GetBackupServersStorage().RemoveServer(backup));
}

}  // namespace
