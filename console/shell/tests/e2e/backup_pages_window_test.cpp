// The backup pages in the main window with the backup product on and two local backup servers
// on loopback: a backup server's general page from the server's own version and its links run
// against the server, the configuration page's auto-connect refused without a saved password,
// the log page's selector downloading each agent's own log, a language switch retranslating the
// pages, and a server killed while its page shows; the pools, Hyper-V servers and machines
// lists with the chosen one in their bottom pane, kept with their sort across a restart of
// their server, the pane's height stored, and the links running their wizards.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/backup/console/esx_general_page.h"
#include "console/pages/server/hypervisors_page.h"
#include "console/pages/server/storage_pools_page.h"
#include "console/pages/server/virtual_hosts_list_page.h"
#include "console/services/options/options_view.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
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
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/window/messages.h"
#include "tests/support/freeze.h"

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
  // Runs `read` with the main window in a language whose every text starts with "IT-", then
  // puts English back.
  void InMarkedLanguage(const std::function<void()>& read) {
    os::testing::TempFolder languages;
    ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "it-it", "Italiano", "IT-"));
    const std::string english = GetConfigurationManager().GetLocalizationsFolder();
    ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("it-it"));
    frame_->ApplyLanguage();
    read();
    ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
    frame_->ApplyLanguage();
  }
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

// An agent's log of 9 MiB reaches the log page whole: the downloaded file holds every byte and
// the viewer, gone to its end, shows its last line.
TEST_F(BackupPagesWindow, ANineMiBAgentLogIsShownWhole) {
  std::string log;
  for (int line = 0; log.size() < (9u << 20); ++line) {
    log += "2026-12-30 08:00:00 agent 11: step " + std::to_string(line) + " " + std::string(200, 'x') + "\r\n";
  }
  std::ofstream(first_.data.path() + "/agent-11.log", std::ios::binary) << log;
  auto* page = ShowFirstServerPage<HypervisorLogPage>(HypervisorLogPage::kPageId);
  ASSERT_NE(page, nullptr);
  page->LoadLog();
  ASSERT_TRUE(page->viewer().IsFileOpen());
  std::ifstream file(GetConfigurationManager().GetConsoleLogFolder() + "tmp.log", std::ios::binary);
  const std::string downloaded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(downloaded.size(), log.size());
  EXPECT_TRUE(downloaded == log) << "every byte of the log";
  const std::string last = log.substr(log.rfind("2026-12-30"), log.size() - log.rfind("2026-12-30") - 2);
  EXPECT_EQ(page->viewer().GetFileSize(), static_cast<int64_t>(log.size()));
  // As a user goes to its end.
  page->viewer().GoTo(page->viewer().GetFileSize());
  int row = page->viewer().GetRowCount();
  while (row > 1 && page->viewer().GetRowText(row).empty()) --row;
  EXPECT_EQ(page->viewer().GetRowText(row), last) << "the viewer ends with the log's last line";
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "hypervisor_log_9mib")));
}

TEST_F(BackupPagesWindow, ALanguageSwitchRetranslatesThePagesAndAKilledServerLeavesThemWhole) {
  auto* general = ShowFirstServerPage<StorageServerGeneralPage>(StorageServerGeneralPage::kPageId);
  ASSERT_NE(general, nullptr);
  std::string rows, title, configurationTitle;
  InMarkedLanguage([&] {
    rows = Rows(general->properties());
    title = general->GetPageTitle();
    auto* configuration = dynamic_cast<StorageServerConfigurationPage*>(
        frame_->GetDetailsView()->FindPage(StorageServerConfigurationPage::kPageId).Get());
    configurationTitle = configuration != nullptr ? configuration->GetPageTitle() : "";
  });
  EXPECT_EQ(title, "IT-General");
  EXPECT_EQ(rows.rfind("IT-Console Version|", 0), 0u) << rows;
  EXPECT_EQ(configurationTitle, "IT-Configuration");

  // The server stops answering while its page shows: the page's refresh reads the model alone.
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  general->UpdateItem({});
  EXPECT_EQ(Rows(general->properties()).rfind("Console Version|2.3.1.2479|", 0), 0u);
  first_.process.Stop(SIGKILL);
  general->UpdateItem({});
  EXPECT_FALSE(Rows(general->properties()).empty());
}

// The lists' pages: the first server also has an online machine, the second a third pool.
class BackupListPagesWindow : public BackupPagesWindow {
 protected:
  std::string FirstInventory() const override {
    return BackupPagesWindow::FirstInventory() + "machine\thv1.local\tapp\t2\n";
  }
  // The row of `kind` first below the row of the backup server `server`, selected as the user
  // selects it, and the shown page of class `Page`.
  template <class Page>
  Page* ShowBelow(const HostID& server, int kind) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    bool below = false;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->kind() == SnapinItem::kBackupServer) below = record->caption() == server.GetValueText();
      if (below && record->kind() == kind) {
        tree.SetFocusedRow(row);
        return Shown<Page>();
      }
    }
    ADD_FAILURE() << "no row of kind " << kind << " below " << server.GetValueText();
    return nullptr;
  }
  template <class Page>
  Page* ShowTop(const std::string& caption, int kind) {
    Select(caption, kind);
    return Shown<Page>();
  }
  template <class Page>
  Page* Shown() {
    frame_->UpdateCommandBars();
    const SharedPtr<IConsoleSnapInView> page = frame_->GetDetailsView()->FindPage(Page::kPageId);
    if (page.Get() == nullptr) return nullptr;
    ui::testing::PumpUntil([&] { return page->GetPageWindow()->IsVisible(); });
    return dynamic_cast<Page*>(page.Get());
  }
  static std::vector<std::string> Column(const ui::ListView& list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, column));
    return texts;
  }
  static void ClickTask(ConsoleActionsPane& pane, unsigned task) {
    ui::markup::Element* link = pane_testing::ByTag(pane.GetMarkupElement(), "Hyperlink", std::to_string(task));
    ASSERT_NE(link, nullptr) << task;
    ui::testing::Click(pane, pane_testing::LinkCentreOf(*link));
  }
  static std::string NameOf(const SharedPtr<SnapinItem>& item) { return item.Get() != nullptr ? item->GetDisplayName() : "-"; }
  // The second server stopped and started again on its port with `inventory`, and logged in
  // again as the user would once it is back.
  void RestartSecond(const std::string& inventory) {
    second_.process.Stop(SIGKILL);
    ASSERT_TRUE(second_.Start(inventory));
    const SharedPtr<BackupServer> server = Model(second_);
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer ok;
    ok.button = ui::id::kOk;
    // The console may tell of the lost connection before the disconnection, as it notices it.
    script.AnswerTaskDialog(ok, ui::testing::kMayNotCome);
    console_->DisconnectBackupServer(server);
    ASSERT_TRUE(console_->LoginToBackupServer(server, false));
    Tree().RefreshTree();
    Tree().tree_control().ExpandAll(true);
  }
};

TEST_F(BackupListPagesWindow, ThePoolsPageShowsTheChosenPoolsArchivesAndKeepsItAndItsSortAcrossARestartOfItsServer) {
  auto* page = ShowBelow<StoragePoolsPage>(second_.Host(), SnapinItem::kStoragePools);
  ASSERT_NE(page, nullptr);
  StoragePoolsView& pools = page->list();
  ArchivesListCtrl& archives = *page->archives().GetArchivesList();
  ASSERT_EQ(pools.GetItemCount(), 2);
  EXPECT_EQ(NameOf(page->GetSelectedItem()), NameOf(pools.ItemOfRow(0))) << "the first pool chosen";
  const std::string poolB = NameOf(pools.ItemOfRow(0));
  const std::string poolC = NameOf(pools.ItemOfRow(1));
  EXPECT_EQ(archives.GetItemCount(), 0) << poolB << " holds no archive";
  pools.ClickRow(1);
  EXPECT_EQ(NameOf(page->GetSelectedItem()), poolC);
  ASSERT_EQ(archives.GetItemCount(), 1);
  EXPECT_EQ(NameOf(page->archives().GetPropertiesCtrl()->GetShownItem()), NameOf(archives.GetRowItem(0)));
  // Sorted down by the first column: the chosen pool first.
  pools.ClickHeader(0);
  pools.ClickHeader(0);
  const std::vector<std::string> sorted = Column(pools, 0);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_GT(sorted[0], sorted[1]);
  EXPECT_EQ(NameOf(pools.ItemOfRow(0)), poolC);
  // The user drags the pane's edge: the height is stored at the pane's next showing.
  OptionsView& options = GetConfigurationManager().GetViewOptions();
  ASSERT_NE(page->pane(), nullptr);
  const int dragged = 210;
  ASSERT_NE(options.GetPaneHeight(), dragged);
  page->pane()->SetExtent(dragged);
  ui::testing::PumpUntil([&] { return page->pane()->GetExtent() == dragged; });
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "storage_pools")));
  Select("Archives", SnapinItem::kArchivesList);
  ASSERT_EQ(ShowBelow<StoragePoolsPage>(second_.Host(), SnapinItem::kStoragePools), page);
  EXPECT_EQ(options.GetPaneHeight(), dragged);
  options.SetPaneHeight(400);

  // The server comes back with one more pool: the chosen pool stays chosen, the sort stays.
  const std::string inventory = backup_window_testing::kSecondInventory;
  pools.ClickRow(0);
  ASSERT_EQ(NameOf(page->GetSelectedItem()), poolC);
  RestartSecond(inventory + "pool\t43\tonline\t3\tPool D\tC:\\pools\\d\n");
  page->UpdateItem({});
  ASSERT_EQ(pools.GetItemCount(), 3);
  const std::vector<std::string> resorted = Column(pools, 0);
  EXPECT_TRUE(std::is_sorted(resorted.rbegin(), resorted.rend())) << resorted[0] << " " << resorted[1] << " " << resorted[2];
  EXPECT_EQ(NameOf(page->GetSelectedItem()), poolC);
  EXPECT_EQ(archives.GetItemCount(), 1);
  // Back without the chosen pool: the first row is chosen.
  std::string withoutC = inventory + "pool\t43\tonline\t3\tPool D\tC:\\pools\\d\n";
  withoutC.erase(withoutC.find("pool\t42"), withoutC.find("\n", withoutC.find("pool\t42")) - withoutC.find("pool\t42") + 1);
  RestartSecond(withoutC);
  page->UpdateItem({});
  ASSERT_EQ(pools.GetItemCount(), 2);
  EXPECT_EQ(NameOf(page->GetSelectedItem()), NameOf(pools.ItemOfRow(0)));
  EXPECT_NE(NameOf(page->GetSelectedItem()), poolC);
}

TEST_F(BackupListPagesWindow, TheHypervisorsPageShowsTheChosenServerAndItsLinksRunTheirWizardsForItsBackupServer) {
  auto* page = ShowTop<HypervisorsPage>("Hyper-V Servers", SnapinItem::kHyperVServerGroup);
  ASSERT_NE(page, nullptr);
  HypervisorsListView& list = page->list();
  ASSERT_EQ(list.GetItemCount(), 3) << "HV1 and HV3 of the first server, HV2 of the second";
  // The group lists its servers with a Hyper-V servers folder's columns.
  ASSERT_EQ(list.GetColumnCount(), 3);
  std::vector<std::string> names = Column(list, 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"HV1", "HV2", "HV3"}));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"online", "online", "online"}));
  HyperVPropertiesCtrl& properties = page->properties();
  // The tab's activation refreshes the page, which chooses the first server.
  EXPECT_EQ(NameOf(properties.item()), NameOf(list.ItemOfRow(0)));
  EXPECT_EQ(properties.tasks().GetActionsCount(), 3);
  int second = -1;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (NameOf(list.ItemOfRow(row)).rfind("HV2", 0) == 0) second = row;
  }
  ASSERT_GE(second, 0);
  list.ClickRow(second);
  ASSERT_NE(properties.item().Get(), nullptr);
  EXPECT_EQ(NameOf(properties.item()), NameOf(list.ItemOfRow(second)));
  EXPECT_EQ(properties.tasks().GetActionsCount(), 3);
  EXPECT_EQ(pane_testing::TextsOf(properties.properties()).rfind("Hyper-V Host Name|", 0), 0u)
      << pane_testing::TextsOf(properties.properties());
  EXPECT_TRUE(properties.properties().IsVisible());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "hypervisors")));
  // The backup and restore wizards open for the chosen server's backup server, the Hyper-V
  // installation wizard for no server yet.
  std::vector<std::string> sheets;
  {
    ui::testing::ModalScript script;
    for (int i = 0; i < 3; ++i) {
      script.AnswerDialog([&](ui::Dialog& dialog) {
        auto* sheet = dynamic_cast<CodedWizardSheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        sheets.push_back(sheet->GetExecutionContext()->GetRunWizardName() + " " +
                         sheet->GetExecutionContext()->GetParameterValue("HostID"));
        dialog.EndDialog(ui::id::kCancel);
      });
    }
    ClickTask(properties.tasks(), HyperVPropertiesCtrl::kBackupTask);
    ClickTask(properties.tasks(), HyperVPropertiesCtrl::kRestoreTask);
    ClickTask(properties.tasks(), HyperVPropertiesCtrl::kAddHyperVTask);
    EXPECT_EQ(script.unanswered(), 0);
  }
  const std::string host = second_.Host().GetValueText();
  EXPECT_EQ(sheets, (std::vector<std::string>{"WzCreateBackup " + host, "WzRestoreMachine " + host, "WzAddHyperV "}));
  // A refresh keeps the choice and the sort.
  list.ClickHeader(0);
  list.ClickHeader(0);
  const std::vector<std::string> sorted = Column(list, 0);
  const std::string chosen = NameOf(list.GetSelectedItem());
  page->UpdateItem({});
  EXPECT_EQ(Column(list, 0), sorted);
  EXPECT_EQ(NameOf(list.GetSelectedItem()), chosen);
  EXPECT_EQ(NameOf(properties.item()), chosen);
}

TEST_F(BackupListPagesWindow, TheMachinesPageShowsTheFirstMachineAndTheChosenOneWithItsArchivesAndHidesOnAConnectedEsxServer) {
  auto* page = ShowBelow<VirtualHostsListPage>(first_.Host(), SnapinItem::kHypervisor);
  ASSERT_NE(page, nullptr);
  CVirtualHostsListView& list = page->list();
  ASSERT_EQ(list.GetItemCount(), 3) << "web, db and app";
  VirtualMachineView& machine = page->machine();
  ASSERT_NE(machine.item().Get(), nullptr) << "the first machine is shown at once";
  EXPECT_EQ(NameOf(machine.item()), NameOf(list.ItemOfRow(0)));
  EXPECT_EQ(pane_testing::TextsOf(machine.header()), "[ " + NameOf(list.ItemOfRow(0)) + " ]|");
  int online = -1;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (NameOf(list.ItemOfRow(row)) == "app") online = row;
  }
  ASSERT_GE(online, 0);
  list.ClickRow(online);
  EXPECT_EQ(NameOf(machine.item()), "app");
  const std::string rows = pane_testing::TextsOf(machine.machine().pane());
  EXPECT_EQ(rows.rfind("Name|app|Path|C:\\VMs\\app|GUID|app|Type|Hyper-V|State|", 0), 0u) << rows;
  EXPECT_NE(rows.find("|IP|Receiving...|OS Version|Receiving...|Memory in MB|0|"), std::string::npos) << rows;
  // The web machine's archive in the archives tab.
  int web = -1;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (NameOf(list.ItemOfRow(row)) == "web") web = row;
  }
  ASSERT_GE(web, 0);
  list.ClickRow(web);
  ArchivesListCtrl& archives = *machine.archives().GetArchivesList();
  ASSERT_EQ(archives.GetItemCount(), 1);
  EXPECT_EQ(machine.archives().GetPropertiesCtrl()->GetShownItem().Get(), nullptr) << "no archive chosen yet";
  archives.ClickRow(0);
  EXPECT_EQ(NameOf(machine.archives().GetPropertiesCtrl()->GetShownItem()), NameOf(archives.GetRowItem(0)));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "virtual_machines")));
  // A refresh keeps the chosen machine.
  page->UpdateItem({});
  EXPECT_EQ(NameOf(list.GetSelectedItem()), "web");
  EXPECT_EQ(NameOf(machine.item()), "web");
  // An ESX server's machines (a page of the ESX server's set): the tab hides while the server
  // is connected, as the local server reports its hosts.
  auto* esxPage = ShowBelow<ESXGeneralPage>(first_.Host(), SnapinItem::kEsxServer);
  ASSERT_NE(esxPage, nullptr);
  auto* details = dynamic_cast<ConsoleSnapinDetailsView*>(frame_->GetDetailsView());
  ASSERT_NE(details, nullptr);
  VirtualHostsListPage* esxMachines = nullptr;
  for (const SharedPtr<IConsoleSnapInView>& shown : *details->GetPageSet(SnapinItem::kEsxServer)) {
    if (auto* machines = dynamic_cast<VirtualHostsListPage*>(shown.Get())) esxMachines = machines;
  }
  ASSERT_NE(esxMachines, nullptr);
  ASSERT_NE(esxMachines, page) << "the ESX server's set has a page of its own";
  ASSERT_NE(esxMachines->item().Get(), nullptr);
  ASSERT_NE(esxMachines->item()->GetESXServer().Get(), nullptr);
  EXPECT_TRUE(esxMachines->item()->GetESXServer()->IsConnected());
  EXPECT_TRUE(esxMachines->IsPageHidden());
  ui::TabControl& tabs = *details->tabs();
  int machinesTab = -1;
  for (int tab = 0; tab < tabs.GetItemCount(); ++tab) {
    if (tabs.GetItemPage(tab) == esxMachines) machinesTab = tab;
  }
  ASSERT_GE(machinesTab, 0);
  EXPECT_FALSE(tabs.IsItemVisible(machinesTab));
  EXPECT_EQ(esxMachines->list().GetItemCount(), 1) << "vm-esx";
}

TEST_F(BackupListPagesWindow, ALanguageSwitchRetranslatesTheListPagesAndTheirPanes) {
  auto* machines = ShowBelow<VirtualHostsListPage>(first_.Host(), SnapinItem::kHypervisor);
  ASSERT_NE(machines, nullptr);
  auto* pools = ShowBelow<StoragePoolsPage>(first_.Host(), SnapinItem::kStoragePools);
  ASSERT_NE(pools, nullptr);
  auto* hypervisors = ShowTop<HypervisorsPage>("Hyper-V Servers", SnapinItem::kHyperVServerGroup);
  ASSERT_NE(hypervisors, nullptr);
  std::vector<std::string> captions;
  std::string poolsTab, machineTabs, poolColumn, hypervisorColumn, links, rows;
  int poolRows = 0;
  InMarkedLanguage([&] {
    captions = {pools->GetPageTitle(), hypervisors->GetPageTitle(), machines->GetPageTitle()};
    poolsTab = pools->tabs().GetItemText(0);
    machineTabs = machines->machine().tabs().GetItemText(0) + "," + machines->machine().tabs().GetItemText(1);
    poolColumn = pools->list().GetColumnText(0);
    hypervisorColumn = hypervisors->list().GetColumnText(0);
    links = pane_testing::TextsOf(hypervisors->properties().tasks());
    rows = pane_testing::TextsOf(machines->machine().machine().pane());
    poolRows = pools->list().GetItemCount();
  });
  EXPECT_EQ(captions, (std::vector<std::string>{"IT-Storage Pools", "IT-Hyper-V Hosts", "IT-Virtual Machines"}));
  EXPECT_EQ(poolsTab, "IT-Archives");
  EXPECT_EQ(machineTabs, "IT-Archives,IT-Virtual Machine Properties");
  EXPECT_EQ(poolColumn.rfind("IT-", 0), 0u) << poolColumn;
  EXPECT_EQ(hypervisorColumn.rfind("IT-", 0), 0u) << hypervisorColumn;
  EXPECT_NE(links.find("IT-Backup Wizard"), std::string::npos) << links;
  EXPECT_EQ(rows.rfind("IT-Name|", 0), 0u) << rows;
  EXPECT_EQ(poolRows, 1) << "the rows are made again, not lost";
  EXPECT_EQ(pools->GetPageTitle(), "Storage Pools");
}

// Thousands of machines and pools with hostile names, a server killed under the pages, and the
// window made tiny and huge.
class BackupListPagesAttack : public BackupListPagesWindow {
 protected:
  static constexpr int kMachines = 3000;
  static constexpr int kPools = 1200;
  static std::string Hostile(int i) {
    const std::string names[] = {"<Hyperlink Tag='33401'>x</Hyperlink>", "%s%n%x%p", "\xff\xfe\xc3(\x80", "a&b$c;d",
                                 std::string(1500, 'L')};
    return names[i % 5] + " " + std::to_string(i);
  }
  std::string FirstInventory() const override {
    std::string inventory = BackupListPagesWindow::FirstInventory();
    for (int i = 0; i < kMachines; ++i) inventory += "machine\thv1.local\t" + Hostile(i) + "\t" + std::to_string(i % 2 == 0 ? 2 : 3) + "\n";
    for (int i = 0; i < kPools; ++i) inventory += "pool\t" + std::to_string(1000 + i) + "\tonline\t3\t" + Hostile(i) + "\tC:\\p\\" + std::to_string(i) + "\n";
    return inventory;
  }
};

TEST_F(BackupListPagesAttack, HugeHostileListsAKilledServerAndTinyAndHugeWindowsLeaveThePagesWhole) {
  auto* machines = ShowBelow<VirtualHostsListPage>(first_.Host(), SnapinItem::kHypervisor);
  ASSERT_NE(machines, nullptr);
  ASSERT_EQ(machines->list().GetItemCount(), kMachines + 3);
  // Every hostile machine shows as the text it is, in the list, the header and the rows.
  for (int row = 0; row < machines->list().GetItemCount(); row += 997) {
    machines->list().ClickRow(row);
    const std::string name = NameOf(machines->list().ItemOfRow(row));
    EXPECT_EQ(NameOf(machines->machine().item()), name);
    EXPECT_EQ(pane_testing::TextsOf(machines->machine().header()), "[ " + name + " ]|") << row;
    EXPECT_EQ(pane_testing::CountTyped(machines->machine().header().GetMarkupElement(), "Hyperlink"), 0);
    EXPECT_EQ(pane_testing::CountTyped(machines->machine().machine().pane().GetMarkupElement(), "Hyperlink"), 0);
    EXPECT_EQ(pane_testing::TextsOf(machines->machine().machine().pane()).rfind("Name|" + name + "|", 0), 0u) << row;
  }
  machines->list().ClickRow(4);
  ASSERT_TRUE(machines->machine().tabs().SetCurSel(1));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "virtual_machines_hostile")));
  machines->list().ClickHeader(0);
  machines->UpdateItem({});
  EXPECT_EQ(machines->list().GetItemCount(), kMachines + 3);
  auto* pools = ShowBelow<StoragePoolsPage>(first_.Host(), SnapinItem::kStoragePools);
  ASSERT_NE(pools, nullptr);
  ASSERT_EQ(pools->list().GetItemCount(), kPools + 1);
  pools->list().ClickRow(kPools);
  EXPECT_EQ(NameOf(pools->GetSelectedItem()), NameOf(pools->list().ItemOfRow(kPools)));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "storage_pools_hostile")));

  // Tiny and huge windows: nothing breaks, and a pane squeezed by a tiny window does not shrink
  // the stored height.
  OptionsView& options = GetConfigurationManager().GetViewOptions();
  const int stored = options.GetPaneHeight();
  const ui::Rect normal = frame_->GetRect();
  for (const ui::Size size : {ui::Size{120, 90}, ui::Size{3800, 2600}, ui::Size{normal.Width(), normal.Height()}}) {
    frame_->Move(ui::Rect::FromSize(normal.left, normal.top, size.width, size.height));
    ui::ProcessPendingMessages();
    Select("Archives", SnapinItem::kArchivesList);
    ASSERT_EQ(ShowBelow<StoragePoolsPage>(first_.Host(), SnapinItem::kStoragePools), pools);
    EXPECT_GE(pools->list().GetRect().Height(), 0) << size.width;
  }
  EXPECT_EQ(options.GetPaneHeight(), stored);

  // The server killed while its machines show: the user's refresh finds it gone; the pages
  // follow the tree and keep no stale machine.
  ShowBelow<VirtualHostsListPage>(first_.Host(), SnapinItem::kHypervisor);
  first_.process.Stop(SIGKILL);
  {
    ui::testing::ModalScript script;
    // The refresh tells once that the server is gone; its later steps may tell again.
    for (int i = 0; i < 3; ++i) {
      ui::testing::TaskDialogAnswer ok;
      ok.button = ui::id::kOk;
      script.AnswerTaskDialog(ok, i == 0 ? ui::testing::RunComes::kSurely : ui::testing::kMayNotCome);
    }
    console_->RefreshBackupServer(Model(first_));
  }
  EXPECT_NE(Model(first_)->GetState(), BackupServer::kStateConnected);
  machines->UpdateItem({});
  pools->UpdateItem({});
  EXPECT_EQ(pools->list().GetItemCount(), 0) << "a server not connected lists no pools";
  EXPECT_EQ(pools->archives().GetArchivesList()->GetItemCount(), 0);
  // Back again: the pages fill again.
  ASSERT_TRUE(first_.Start(FirstInventory()));
  ASSERT_TRUE(console_->LoginToBackupServer(Model(first_), false));
  Tree().RefreshTree();
  auto* again = ShowBelow<StoragePoolsPage>(first_.Host(), SnapinItem::kStoragePools);
  ASSERT_EQ(again, pools);
  EXPECT_EQ(pools->list().GetItemCount(), kPools + 1);
}

}  // namespace
