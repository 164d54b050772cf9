// The backup pages in the main window with the backup product on and two local backup servers
// on loopback: a backup server's general page from the server's own version and its links run
// against the server, the configuration page's auto-connect refused without a saved password,
// the log page's selector downloading each agent's own log, a language switch retranslating the
// pages, and a server killed while its page shows.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/pages/server/hypervisor_log_page.h"
#include "console/pages/server/storage_server_configuration_page.h"
#include "console/pages/server/storage_server_general_page.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/pane_markup.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tests/e2e/backup_tree_window.h"
#include "console/model/configuration_manager.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/window/messages.h"

namespace {

// The first server's agent 11 and a second agent, 12, with a Hyper-V host of its own.
class BackupPagesWindow : public backup_window_testing::BackupTreeWindow {
 protected:
  std::string FirstInventory() const override {
    return std::string(backup_window_testing::kFirstInventory) + "agent\t12\tonline\nhyperv\t12\tHV3\thv3.local\n";
  }
  // The first server's row selected and the page `pageId` of its set brought to the front.
  template <class Page>
  Page* ShowFirstServerPage(int pageId) {
    Tree().SelectBackupServer(first_.Host());
    const SharedPtr<IConsoleSnapInView> page = frame_->GetDetailsView()->SelectPage(pageId);
    ui::testing::PumpUntil([&] { return page.Get() != nullptr && page->GetPageWindow()->IsVisible(); });
    return dynamic_cast<Page*>(page.Get());
  }
  static std::string Rows(ConsolePropertiesPane& pane) { return pane_testing::TextsOf(pane); }
  static ui::markup::Element* Link(ConsoleActionsPane& pane, const std::string& tag) {
    return pane_testing::ByTag(pane.GetMarkupElement(), "Hyperlink", tag);
  }
};

TEST_F(BackupPagesWindow, TheGeneralPageShowsTheServersVersionAndItsDisconnectReachesTheServer) {
  auto* page = ShowFirstServerPage<StorageServerGeneralPage>(StorageServerGeneralPage::kPageId);
  ASSERT_NE(page, nullptr);
  const std::string rows = Rows(page->properties());
  EXPECT_EQ(rows.rfind("Console Version|2.3.1.2479|Backup Server Version|", 0), 0u) << rows;
  EXPECT_NE(rows.find("|Common Version|2.3.1.2227|"), std::string::npos) << rows;
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "backup_server_general_window")));
  ui::markup::Element* disconnect = Link(page->tasks(), "33401");
  ASSERT_NE(disconnect, nullptr);
  ui::testing::Click(page->tasks(), pane_testing::LinkCentreOf(*disconnect));
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateNotConnected);
  // The views followed: the page shows the offline rows and Connect alone.
  page->UpdateItem({});
  EXPECT_EQ(Rows(page->properties()).rfind("Address|127.0.0.1|Port|" + std::to_string(first_.port) + "|", 0), 0u)
      << Rows(page->properties());
  EXPECT_NE(Link(page->tasks(), "33434"), nullptr);
  EXPECT_EQ(Link(page->tasks(), "33401"), nullptr);
}

TEST_F(BackupPagesWindow, AutoConnectWithoutASavedPasswordShowsItsError) {
  auto* page = ShowFirstServerPage<StorageServerConfigurationPage>(StorageServerConfigurationPage::kPageId);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(Model(first_)->IsPasswordSaved()) << "the fixture's login saves no password";
  page->SelectTask(StorageServerConfigurationPage::kAdvancedTask);
  ui::testing::ModalScript script;
  std::string shown;
  ui::testing::TaskDialogAnswer answer;
  answer.button = ui::id::kOk;
  answer.before = [&shown](ui::TaskDialog& dialog) { shown = dialog.Contents().content; };
  script.AnswerTaskDialog(answer);
  page->RunControlAction(StorageServerConfigurationPage::kSwitchAutoConnectAction);
  EXPECT_EQ(shown, GetLocalizationManager().GetText("IDS_ERR_MSG_FAILED_TO_ENABLE_AUTOCONNECT"));
  EXPECT_FALSE(Model(first_)->IsAutoconnect());
  page->SelectTask(StorageServerConfigurationPage::kEventNotificationTask);
  EXPECT_TRUE(page->header().IsTaskVisible(StorageServerConfigurationPage::kModifyEventRuleAction));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "backup_server_configuration_window")));
}

TEST_F(BackupPagesWindow, TheLogSelectorDownloadsEachAgentsOwnLog) {
  std::string eleven, twelve;
  for (int line = 0; line < 40; ++line) {
    eleven += "2026-12-29 18:00:" + std::to_string(10 + line) + " agent 11: backup of web step " + std::to_string(line) + "\r\n";
    twelve += "2026-12-29 19:00:" + std::to_string(10 + line) + " agent 12: <Hyperlink>HV3</Hyperlink> & \"x\" " +
              std::to_string(line) + "\r\n";
  }
  std::ofstream(first_.data.path() + "/agent-11.log", std::ios::binary) << eleven;
  std::ofstream(first_.data.path() + "/agent-12.log", std::ios::binary) << twelve;
  auto* page = ShowFirstServerPage<HypervisorLogPage>(HypervisorLogPage::kPageId);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->with_selector());
  EXPECT_FALSE(page->IsPageHidden());
  ui::ToolBar& bar = page->toolBar();
  std::vector<std::string> names;
  for (int i = 0; i < bar.ComboGetCount(log_page_tool_bar::kSelectorId); ++i)
    names.push_back(bar.ComboGetText(log_page_tool_bar::kSelectorId, i));
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "HV1");
  EXPECT_EQ(names[1], "HV3");
  EXPECT_EQ(page->agents().at(0), 11);
  EXPECT_EQ(page->agents().at(1), 12);
  // Shown first: the first host's agent.
  page->LoadLog();
  ASSERT_TRUE(page->viewer().IsFileOpen());
  EXPECT_EQ(page->viewer().GetRowText(1), "2026-12-29 18:00:10 agent 11: backup of web step 0");
  // The second host chosen: agent 12's log, byte for byte.
  bar.ComboSetCurSel(log_page_tool_bar::kSelectorId, 1);
  page->Send(ui::msg::kCommand, static_cast<uintptr_t>(log_page_tool_bar::kSelectorId | ui::cmd::kComboSelChange << 16), 0);
  ASSERT_TRUE(page->viewer().IsFileOpen());
  EXPECT_EQ(page->viewer().GetRowText(1), "2026-12-29 19:00:10 agent 12: <Hyperlink>HV3</Hyperlink> & \"x\" 0");
  std::ifstream file(GetConfigurationManager().GetConsoleLogFolder() + "tmp.log", std::ios::binary);
  const std::string downloaded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(downloaded, twelve);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "hypervisor_log")));
  // A server that is not connected: the tab hides.
  Model(first_)->SetState(BackupServer::kStateNotConnected);
  EXPECT_TRUE(page->IsPageHidden());
}

TEST_F(BackupPagesWindow, ALanguageSwitchRetranslatesThePagesAndAKilledServerLeavesThemWhole) {
  auto* general = ShowFirstServerPage<StorageServerGeneralPage>(StorageServerGeneralPage::kPageId);
  ASSERT_NE(general, nullptr);
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "it-it", "Italiano", "IT-"));
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("it-it"));
  frame_->ApplyLanguage();
  const std::string rows = Rows(general->properties());
  const std::string title = general->GetPageTitle();
  auto* configuration = dynamic_cast<StorageServerConfigurationPage*>(
      frame_->GetDetailsView()->FindPage(StorageServerConfigurationPage::kPageId).Get());
  const std::string configurationTitle = configuration != nullptr ? configuration->GetPageTitle() : "";
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  frame_->ApplyLanguage();
  EXPECT_EQ(title, "IT-General");
  EXPECT_EQ(rows.rfind("IT-Console Version|", 0), 0u) << rows;
  EXPECT_EQ(configurationTitle, "IT-Configuration");

  // The server stops answering while its page shows: the page's refresh reads the model alone.
  kill(first_.process.pid(), SIGSTOP);
  general->UpdateItem({});
  EXPECT_EQ(Rows(general->properties()).rfind("Console Version|2.3.1.2479|", 0), 0u);
  first_.process.Stop(SIGKILL);
  general->UpdateItem({});
  EXPECT_FALSE(Rows(general->properties()).empty());
}

}  // namespace
