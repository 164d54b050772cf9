// The backup infrastructure's general page in a real window under the offscreen platform: its
// links with and without an installer package (never more on a new showing), their actions and
// the download page opened on the desktop, and the line and links kept below the introduction
// in another language and while scrolled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/backup_infrastructure_general_page.h"
#include "console/pages/server/tests/backup_pages_test_support.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "foundation/security/installation_settings.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using backup_pages_testing::RecordedOperations;
using Infrastructure = BackupInfrastructureGeneralPage;

class BackupPagesInfrastructure : public backup_pages_testing::BackupPageTest<Infrastructure> {
 protected:
  BackupPagesInfrastructure() : BackupPageTest({980, 660}) {}
  void SetUp() override {
    previousOpener_ = ui::SetDesktopOpener([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
    BackupPageTest::SetUp();
  }
  void TearDown() override {
    ui::SetDesktopOpener(previousOpener_);
    BackupPageTest::TearDown();
  }

  void Show(bool package) {
    page_.SetInstallerCheck([package] { return package; });
    page_.SetItem(GetSnapinsStorage().CreateBackupServersItem(), {}, false);
    ui::ProcessPendingMessages();
  }
  std::vector<std::string> Links() {
    return backup_pages_testing::LinksShown(page_.tasks(), {Infrastructure::kAddEsxTask,
                                                            Infrastructure::kAddHyperVTask,
                                                            Infrastructure::kInstallTask,
                                                            Infrastructure::kDownloadTask});
  }
  void ClickLink(unsigned task) { backup_pages_testing::ClickLink(page_.tasks(), task); }

  ui::DesktopOpener previousOpener_;
  std::vector<std::string> opened_;
};

TEST_F(BackupPagesInfrastructure, ThreeLinksWithAPackageFourWithoutAndNeverMore) {
  for (int shown = 0; shown < 3; ++shown) Show(true);
  EXPECT_EQ(page_.tasks().GetActionsCount(), 3);
  EXPECT_EQ(Links(), (std::vector<std::string>{"33813", "33814", "33780"}));
  EXPECT_EQ(page_.tasks().GetClientSize(), (ui::Size{500, 420}));
  for (int shown = 0; shown < 3; ++shown) Show(false);
  EXPECT_EQ(page_.tasks().GetActionsCount(), 4);
  EXPECT_EQ(Links(), (std::vector<std::string>{"33813", "33814", "33780", "33689"}));
  EXPECT_EQ(page_.tasks().GetClientSize(), (ui::Size{500, 490}));
  EXPECT_EQ(page_.GetPageId(), 4080);
  EXPECT_EQ(page_.GetPageTitle(), "General");
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "backup_infrastructure")));
}

TEST_F(BackupPagesInfrastructure, LinksRunTheirActionsAndTheDownloadOpensTheSettingsPage) {
  Show(false);
  for (unsigned task : {Infrastructure::kAddEsxTask, Infrastructure::kAddHyperVTask, Infrastructure::kInstallTask,
                        Infrastructure::kDownloadTask})
    ClickLink(task);
  EXPECT_EQ(operations_->calls, (std::vector<std::string>{"AddESX(-)", "AddHyperV", "InstallBackupServer"}));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://lumivane.local/download-backup-plugin"});
  // A description is no link.
  const ui::markup::Element* description = pane_testing::FindText(
      page_.tasks().GetMarkupElement(), "TextBlock",
      "This action allows you to add a Hyper-V server whose virtual machines are to be backed up.");
  ASSERT_NE(description, nullptr);
  ui::testing::Click(page_.tasks(), pane_testing::CentreOf(*description));
  EXPECT_EQ(operations_->calls.size(), 3u);
}

TEST_F(BackupPagesInfrastructure, TheLineAndTheLinksFollowTheIntroductionAndTheScroll) {
  Show(false);
  const auto expectBelowText = [this](const char* what) {
    const ui::Rect text = page_.text().GetRect();
    EXPECT_EQ(page_.separator().GetRect().top, text.bottom + 10) << what;
    EXPECT_EQ(page_.tasks().GetRect().top, page_.separator().GetRect().top + 20) << what;
  };
  expectBelowText("English");
  const int englishTop = page_.tasks().GetRect().top;
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "fr-fr", "Francais",
                                                        "DE- a longer introduction that takes more lines - "));
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("fr-fr"));
  page_.Localize();
  const int markedTop = page_.tasks().GetRect().top;
  const std::string caption = page_.GetPageTitle();
  expectBelowText("a longer text");
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  page_.Localize();
  EXPECT_GT(markedTop, englishTop);
  EXPECT_EQ(caption.rfind("DE- ", 0), 0u) << caption;
  // Scrolled down: the layout keeps the children at their content places.
  page_.Move(ui::Rect::FromSize(0, 0, 600, 300));
  page_.ScrollToPosition({0, 120});
  const int scrolledTop = page_.tasks().GetRect().top;
  page_.Localize();
  EXPECT_EQ(page_.tasks().GetRect().top, scrolledTop);
  expectBelowText("scrolled");
}

}  // namespace
