// The backup product switched on without its console plug-in (module 5100), as a real
// installation has it until the plug-in is added: the tree still shows the backup branch, whose
// menu offers the plug-in's download and the backup server's installation; the wizards that
// need the plug-in's pages say so and open nothing, and a download page that cannot be opened
// here is said, never passed over in silence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/backup/console/actions/backup_console.h"
#include "console/controller/snapin_item.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_backups.h"
#include "foundation/security/installation_settings.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

class BackupWithoutItsPlugin : public MainWindowOverNode {
 protected:
  void SetUp() override {
    ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=yes\n"));
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    ASSERT_EQ(GetPluginsManager().FindPluginByModuleID(5100), nullptr) << "the console's plug-ins hold no backup plug-in";
    console_ = InstallBackupConsole(controller_, {});
    // The window as start-up makes it with the product on.
    CloseWindow();
    ASSERT_TRUE(OpenWindow());
  }
  void TearDown() override {
    ui::SetDesktopOpener({});
    controller_.GetBackupActions().SetOperations({});
    console_.reset();
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
    ReplaceInstallationSettings(settings_);
  }
  // Chooses `command` of the backup root's menu as a user would (right click on its row);
  // returns the message it showed, empty when none.
  std::string ChooseOnTheBackupRoot(int command) {
    ui::testing::ModalScript script;
    std::string shown;
    ui::testing::TaskDialogAnswer answer;
    answer.before = [&](ui::TaskDialog& message) {
      shown = message.Contents().content;
      if (message.window() != nullptr) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(
            *message.window(), ui::testing::ScreenshotPath("tree", "backup_without_plugin_" + std::to_string(command))));
      }
    };
    answer.button = ui::id::kOk;
    script.AnswerTaskDialog(answer, ui::testing::kMayNotCome);  // none when the command has nothing to say
    script.AnswerMenu(command);
    Tree().OnContextMenu({-1, -1}, FindRow("Backup Infrastructure", SnapinItem::kBackupRoot));
    EXPECT_EQ(script.menus_shown().size(), 1u);
    if (!script.menus_shown().empty()) menu_ = script.menus_shown()[0];
    EXPECT_TRUE(script.dialogs_shown().empty()) << "no wizard opens";
    return shown;
  }

  const InstallationSettings settings_ = GetInstallationSettings();
  std::shared_ptr<BackupConsole> console_;
  std::vector<std::string> menu_;
};

TEST_F(BackupWithoutItsPlugin, TheBranchOffersTheDownloadAndTheInstallationAndSaysWhatCannotRun) {
  ASSERT_NE(FindRow("Backup Infrastructure", SnapinItem::kBackupRoot), nullptr) << "the branch is there";
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("tree", "backup_without_plugin")));
  EXPECT_EQ(frame_->menu().GetSubMenu(1)->GetCaptionById(33800), "") << "no Add Backup Host without the plug-in";

  // The installation needs the plug-in's pages: it says so, names itself, and opens nothing.
  EXPECT_EQ(ChooseOnTheBackupRoot(SnapinBackupsFolder::kInstallBackupCommand),
            "The Backup Plug-in Setup Wizard needs the backup product's console plug-in, which this console has not "
            "loaded. Put the plug-in in the console's plug-in folder and start the console again.");
  EXPECT_EQ(menu_, (std::vector<std::string>{"Add ESX Server...", "Add Hyper-V Server...", "Install Backup Server...",
                                             "Back Up...", "Restore...", "Download the Backup Product",
                                             "", "Refresh"}));
  // So does every other wizard of the branch.
  EXPECT_EQ(ChooseOnTheBackupRoot(33814).rfind("The Hyper-V Server Connection Wizard needs the backup product's", 0), 0u);

  // The download: without a page set for this installation, with one the desktop opens, and
  // with one it cannot open.
  EXPECT_EQ(ChooseOnTheBackupRoot(SnapinBackupsFolder::kDownloadCommand),
            "This installation names no download page of the backup plug-in: the setting BackupProductDownloadPage "
            "of the console's settings file is not set.");
  constexpr char kPage[] = "https://downloads.lumivane.test/download-backup-plugin";
  ReplaceInstallationSettings(
      InstallationSettings::Parse(std::string("BackupProduct=yes\nBackupProductDownloadPage=") + kPage + "\n"));
  std::vector<std::string> opened;
  bool opens = true;
  ui::SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return opens;
  });
  EXPECT_EQ(ChooseOnTheBackupRoot(SnapinBackupsFolder::kDownloadCommand), "") << "opened: nothing to say";
  opens = false;
  EXPECT_EQ(ChooseOnTheBackupRoot(SnapinBackupsFolder::kDownloadCommand),
            std::string("The download page ") + kPage + " could not be opened: no program of this desktop opens it.");
  EXPECT_EQ(opened, (std::vector<std::string>{kPage, kPage}));
}

}  // namespace
