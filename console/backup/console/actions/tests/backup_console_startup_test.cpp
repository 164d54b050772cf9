// The backup console as start-up installs it, against the local backup server through the real
// transport library: the add-server dialog in backup mode lists the server it is given and the
// login dialog asks for its login, typed by script into the real windows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/backup_console_startup.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/view_recorder.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/login_dialog.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using backup_transport_testing::BackupTransportTest;

// The login dialog's edits.
constexpr int kUserEdit = 1090;
constexpr int kPasswordEdit = 1092;
// The wait behind which the add-server dialog reads the typed server.
constexpr int kWaitTemplate = 170;
constexpr uint32_t kTypeLogin = ui::msg::kUser + 77;

struct TypedLogin {
  std::string user;
  std::string password;
  bool ok = true;  // OK, else Cancel
};

class BackupConsoleStartup : public BackupTransportTest {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    BackupTransportTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    BackupTransportTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartServer());
    controller_.SetMainFrame(&views_);
    console_ = InstallBackupConsoleAtStartup(controller_, [this] { ++jobsStarted_; });
  }
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    BackupTransportTest::TearDown();
  }

  // Runs the controller's Add Backup Server: the add-server dialog gets `host` (the running
  // server's port typed into its fixed port box, as the test's server cannot take the default
  // one) and OK, or Cancel without a host; then each login dialog takes the next of `logins`.
  // Message boxes are answered OK and kept in messages_.
  void AddServer(const std::string& host, std::vector<TypedLogin> logins) {
    ui::testing::ModalScript script;
    script.AnswerDialog([&, host](ui::Dialog& dialog) {
      addCaption_ = dialog.GetText();
      portEnabled_ = dialog.GetDlgItem(CHostNewAdd::kPortEdit)->IsEnabled();
      if (host.empty()) {
        dialog.PressButton(ui::id::kCancel);
        return;
      }
      dialog.SetDlgItemText(CHostNewAdd::kHostEdit, host);
      dialog.SetDlgItemText(CHostNewAdd::kPortEdit, std::to_string(port_));
      ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "add_backup_server"));
      dialog.PressButton(ui::id::kOk);
      // OK that refused the host keeps the dialog open.
      if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
    });
    // The wait behind which OK reads the typed server closes by itself.
    if (!host.empty()) script.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
    for (const TypedLogin& login : logins) {
      // Typed once the dialog has put its values into its edits.
      script.AnswerDialog([&, login](ui::Dialog& dialog) {
        dialog.OnMessage(kTypeLogin, [&dialog, login, this](uintptr_t, intptr_t) {
          shownUsers_.push_back(dialog.GetDlgItemText(kUserEdit));
          dialog.SetDlgItemText(kUserEdit, login.user);
          dialog.SetDlgItemText(kPasswordEdit, login.password);
          dialog.PressButton(login.ok ? ui::id::kOk : ui::id::kCancel);
          return 0;
        });
        dialog.Post(kTypeLogin);
      }, ui::testing::kMayNotCome);
    }
    for (int i = 0; i < 4; ++i) script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk), ui::testing::kMayNotCome);
    controller_.GetBackupActions().AddBackupServers();
    unanswered_ = script.unanswered();
    shown_ = script.dialogs_shown();
    messages_ = script.task_dialogs_shown();
  }
  SharedPtr<BackupServer> Listed() const { return GetBackupServersStorage().FindServer(ServerModel()->GetHostID()); }

  ConsoleFrontController controller_;
  ViewRecorder views_;
  std::shared_ptr<BackupConsole> console_;
  int jobsStarted_ = 0;
  std::string addCaption_;
  bool portEnabled_ = true;
  std::vector<std::string> shownUsers_;
  std::vector<int> shown_;
  std::vector<ui::TaskDialogContents> messages_;
  int unanswered_ = 0;
};

TEST_F(BackupConsoleStartup, TheAddedServerIsListedAndLoggedInWithTheTypedLoginThenItsJobsRefresh) {
  AddServer("127.0.0.1", {{"admin", "Secret1"}});
  EXPECT_EQ(shown_, (std::vector<int>{CHostNewAdd::kTemplateId, kWaitTemplate, LoginDialog::kTemplateId}));
  EXPECT_EQ(shownUsers_, (std::vector<std::string>{""})) << "no login of this server before";
  EXPECT_EQ(addCaption_, "Add Existing Backup Server");
  EXPECT_FALSE(portEnabled_);
  EXPECT_TRUE(messages_.empty()) << messages_.front().content;
  const SharedPtr<BackupServer> server = Listed();
  ASSERT_NE(server.Get(), nullptr);
  EXPECT_EQ(server->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(server->GetAgentCount(), 1) << "its online client was read";
  EXPECT_EQ(server->GetLastLoginName(), "admin");
  EXPECT_FALSE(server->IsPasswordSaved()) << "the save box was left unticked";
  EXPECT_EQ(jobsStarted_, 1);
  EXPECT_EQ(unanswered_, 0);

  // A second addition of the same server is refused by the dialog: nothing is asked again.
  AddServer("127.0.0.1", {});
  EXPECT_EQ(shown_, (std::vector<int>{CHostNewAdd::kTemplateId}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].main_instruction + messages_[0].content, "Host already exists");
  EXPECT_EQ(jobsStarted_, 1);
}

TEST_F(BackupConsoleStartup, AWrongPasswordSaysWhyAndACancelledLoginLeavesTheServerListedButNotConnected) {
  AddServer("127.0.0.1", {{"admin", "Pw-typo-93"}});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].content.find("Failed to log in to server"), std::string::npos) << messages_[0].content;
  EXPECT_EQ((messages_[0].main_instruction + messages_[0].content).find("Pw-typo-93"), std::string::npos)
      << "no password in the message";
  ASSERT_NE(Listed().Get(), nullptr);
  EXPECT_NE(Listed()->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(jobsStarted_, 0);

  GetBackupServersStorage().RemoveServer(Listed()->GetHostID());
  AddServer("127.0.0.1", {{"admin", "Secret1", false}});
  EXPECT_EQ(shown_, (std::vector<int>{CHostNewAdd::kTemplateId, kWaitTemplate, LoginDialog::kTemplateId}));
  EXPECT_TRUE(messages_.empty());
  ASSERT_NE(Listed().Get(), nullptr);
  EXPECT_NE(Listed()->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(jobsStarted_, 0);
}

TEST_F(BackupConsoleStartup, ACancelledAddServerDialogListsNothingAndAsksNoLogin) {
  AddServer("", {{"admin", "Secret1"}});
  EXPECT_EQ(shown_, (std::vector<int>{CHostNewAdd::kTemplateId}));
  EXPECT_EQ(GetBackupServersStorage().GetCount(), 0);
  EXPECT_EQ(jobsStarted_, 0);
}

}  // namespace
