// The backup server's configuration page in a real window under the offscreen platform: the
// task shown after an item is shown, the server's tasks by connection, the header's action, the
// settings' sizes on a small page, and the links' actions (the dialogs scripted).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/storage_server_configuration_page.h"
#include "console/pages/server/tests/backup_pages_test_support.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using backup_pages_testing::ModelServer;
using backup_pages_testing::RecordedOperations;
using BackupConfigurationPage = StorageServerConfigurationPage;

// Shows servers of the model on the configuration page and checks which settings control stands
// beside the task links. Show gives the page an item; after that the tests choose tasks by link or
// by call, or run an action directly through RunControlAction. What an action asks of the backup
// operations ends up in the recorder's list, and dialogs are answered by a script that has to be
// filled before the action opens them. A changed connection state reaches the page when the item
// is shown or updated.
class BackupPagesConfiguration : public backup_pages_testing::BackupPageTest<BackupConfigurationPage> {
 protected:
  BackupPagesConfiguration() : BackupPageTest({860, 520}) {}
  // Runs once after the suite's last test, as the notification manager is shared by all of them;
  // the base class has a set-up for the suite but no counterpart.
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // Creates a new item each time and then empties the message queue, so that work the page posts
  // while showing the item is finished before a test looks at it.
  void Show(const ModelServer& server) {
    page_.SetItem(GetSnapinsStorage().CreateBackupServerItem(server.get()), {}, false);
    ui::ProcessPendingMessages();
  }
};

TEST_F(BackupPagesConfiguration, ShowingSelectsTheLocationAndTheServerTasksFollowTheConnection) {
  ModelServer offline(HostID("", "127.0.0.71", "2525"));
  Show(offline);
  EXPECT_EQ(page_.selected_task(), BackupConfigurationPage::kLocationTask);
  // Compares addresses: the control shown has to be the page's own location control, not merely
  // one like it.
  EXPECT_EQ(page_.shown_control(), &page_.location());
  EXPECT_TRUE(page_.location().IsVisible());
  EXPECT_FALSE(page_.advanced().IsVisible());
  EXPECT_EQ(page_.header().title(), "Management Interface");
  EXPECT_FALSE(page_.server_tasks().IsVisible()) << "no server settings while not connected";
  EXPECT_EQ(page_.GetPageTitle(), "Configuration");
  EXPECT_EQ(page_.GetPageId(), 4025);
  // Its event notifications chosen anyway keep the header's Modify hidden.
  page_.SelectTask(BackupConfigurationPage::kEventNotificationTask);
  EXPECT_FALSE(page_.header().IsTaskVisible(BackupConfigurationPage::kModifyEventRuleAction));

  ModelServer online(HostID("", "127.0.0.72", "2525"));
  // Has to come before Show, which reads the connection state. The version record is delivered
  // first and the state set after it.
  online.Connect(backup_pages_testing::VersionRecord(3, 1, 0, 123));
  Show(online);
  // The notifications were the selected task just before, so this shows that a new item resets the
  // choice.
  EXPECT_EQ(page_.selected_task(), BackupConfigurationPage::kLocationTask) << "a new showing returns to the location";
  EXPECT_TRUE(page_.server_tasks().IsVisible());
  EXPECT_EQ(page_.server_tasks().GetClientSize(), (ui::Size{260, 120}));
  EXPECT_EQ(page_.server_tasks().GetActionsCount(), 2);
  // The element is kept for the second click further down, which works as long as choosing a task
  // leaves this pane's markup in place.
  ui::markup::Element* link =
      pane_testing::ByTag(page_.server_tasks().GetMarkupElement(), "Hyperlink", std::to_string(BackupConfigurationPage::kEventNotificationTask));
  ASSERT_NE(link, nullptr);
  ui::testing::Click(page_.server_tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(page_.selected_task(), BackupConfigurationPage::kEventNotificationTask);
  EXPECT_EQ(page_.shown_control(), &page_.event_notification());
  EXPECT_EQ(page_.header().title(), "Event Notifications");
  EXPECT_TRUE(page_.header().IsTaskVisible(BackupConfigurationPage::kModifyEventRuleAction));
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "backup_server_configuration")));
  // The selected task clicked again changes nothing.
  ui::testing::Click(page_.server_tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(page_.shown_control(), &page_.event_notification());
  EXPECT_TRUE(page_.event_notification().IsVisible());

  // The server lost: the refresh hides its settings and goes back to the location.
  online.get()->SetState(BackupServer::kStateNotConnected);
  // The state was changed in the model alone; this refresh makes the page read it again. As the
  // notifications were on show, their control has to give way too.
  page_.UpdateItem({});
  EXPECT_FALSE(page_.server_tasks().IsVisible());
  EXPECT_EQ(page_.shown_control(), &page_.location());
  EXPECT_FALSE(page_.header().IsTaskVisible(BackupConfigurationPage::kModifyEventRuleAction));
}

TEST_F(BackupPagesConfiguration, ASmallPageStillGivesTheSettingsTheirLeastSize) {
  ModelServer server(HostID("", "127.0.0.73", "2525"));
  Show(server);
  for (const ui::Size size : {ui::Size{600, 300}, ui::Size{1100, 700}}) {
    page_.Move(ui::Rect::FromSize(0, 0, size.width, size.height));
    // The settings get the page's width less 350 but at least 350. A client area 600 wide leaves
    // 250 and is raised to 350; one 1100 wide gives 750.
    const int width = std::max(page_.GetClientSize().width - 350, 350);
    // The same for the height, less 60 and at least 250: 300 leaves 240 and is raised to 250,
    // while 700 gives 640.
    const int height = std::max(page_.GetClientSize().height - 60, 250);
    EXPECT_EQ(page_.header().GetClientSize().width, width) << size.width;
    EXPECT_EQ(page_.location().GetClientSize().width, width) << size.width;
    // Header and settings stand one above the other, so their heights together have to make up the
    // whole.
    EXPECT_EQ(page_.location().GetClientSize().height + page_.header().GetClientSize().height, height) << size.height;
  }
}

TEST_F(BackupPagesConfiguration, AutoConnectTogglesOnlyWithASavedPassword) {
  ModelServer server(HostID("", "127.0.0.74", "2525"));
  Show(server);
  ui::testing::ModalScript script;
  // Queued before the action runs, since a modal dialog would otherwise wait for an answer that
  // does not come.
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  page_.RunControlAction(BackupConfigurationPage::kSwitchAutoConnectAction);
  // Stops the test here if no dialog appeared, because the next check reads the first entry.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content.rfind("This feature is currently unavailable because", 0), 0u)
      << script.task_dialogs_shown()[0].content << "|" << script.task_dialogs_shown()[0].main_instruction;
  EXPECT_FALSE(server.get()->IsAutoconnect());

  server.get()->SetLastLogin("admin", "secret");
  // The password itself is not enough; the flag that it is saved is set as well before the action
  // is tried again.
  server.get()->SetPasswordSaved(true);
  page_.RunControlAction(BackupConfigurationPage::kSwitchAutoConnectAction);
  EXPECT_TRUE(server.get()->IsAutoconnect());
  // The same action turns the setting off again, so it is a switch and not a one-way choice.
  page_.RunControlAction(BackupConfigurationPage::kSwitchAutoConnectAction);
  EXPECT_FALSE(server.get()->IsAutoconnect());
  // The count covers the whole test: the one dialog is from the first try.
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u) << "no error with a saved password";
}

TEST_F(BackupPagesConfiguration, TheLocationAndLoginLinksHandTheirChangesToTheBackupActions) {
  ModelServer server(HostID("", "127.0.0.75", "2525"));
  Show(server);
  ui::testing::ModalScript script;
  // The answers are used in the order given: the first opening is cancelled, the second gets a new
  // address and is confirmed.
  script.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kCancel); });
  script.AnswerDialog([](ui::Dialog& dialog) {
    // Only the address is edited, so the port in the recorded new location is the old 2525.
    dialog.SetDlgItemText(CHostNewAdd::kHostEdit, "127.0.0.76");
    dialog.PressButton(ui::id::kOk);
  });
  page_.RunControlAction(BackupConfigurationPage::kModifyLocationAction);
  EXPECT_TRUE(operations_->calls.empty()) << "a cancelled dialog changes nothing";
  page_.RunControlAction(BackupConfigurationPage::kModifyLocationAction);
  page_.RunControlAction(BackupConfigurationPage::kModifyLoginAction);
  // No action has this number; the list below shows that it leads to no call.
  page_.RunControlAction(99);
  // The login entry still names the old address, because the recorder only notes the move and
  // reports success without changing the server.
  EXPECT_EQ(operations_->calls, (std::vector<std::string>{"Location( 127.0.0.75 : 2525-> 127.0.0.76 : 2525)",
                                                          "Login settings( 127.0.0.75 : 2525)"}));
}

}  // namespace
