// What the main window and its tree hand on for the backup product's items, with the product on,
// its console plug-in (module 5100) loaded and two local backup servers on loopback: double
// clicks that log in or open an add wizard, the job pane at the bottom as the selection moves,
// and the refreshing indicator of a refresh of every server.
#include "console/shell/tests/e2e/backup_tree_window.h"
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/views/quarlen_active_tasks_page.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/backup_actions.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/shell/backup_jobs_pane.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "tests/support/freeze.h"

namespace {

using backup_window_testing::BackupTreeWindow;
using backup_window_testing::kFirstInventory;

constexpr char kEsxRow[] = "10.0.0.7(127.0.0.1)";

// The backup console as the program installs it, but for the two add-server wizards, which it
// only records: another part of the console builds them.
class WizardRecordingConsole : public BackupConsole {
 public:
  using BackupConsole::BackupConsole;
  void RunAddESXServerWizard(const SharedPtr<BackupServer>& server) override {
    wizards.push_back(server.Get() == nullptr ? "esx" : "esx of " + server->GetHostID().GetValueText());
  }
  void RunAddHyperVWizard() override { wizards.push_back("hyper-v"); }
  std::vector<std::string> wizards;
};

class BackupHandOver : public BackupTreeWindow {
 protected:
  void SetUp() override {
    BackupTreeWindow::SetUp();
    if (HasFatalFailure()) return;
    BackupConsoleHooks hooks;
    hooks.askLogin = [this](const BackupServer& server) -> std::optional<BackupLogin> {
      ++loginsAsked_;
      if (beforeLogin_) beforeLogin_(server);
      return BackupLogin{"admin", server.GetHostID().IsEqual(first_.Host()) ? "Secret1" : "Secret2", false};
    };
    hooks.askEsxLogin = [this](const ESXServer&) -> std::optional<BackupLogin> {
      ++esxLoginsAsked_;
      return BackupLogin{"root", "EsxSecret", false};
    };
    recording_ = std::make_shared<WizardRecordingConsole>(controller_, hooks);
    controller_.GetBackupActions().SetOperations(recording_);
  }
  void TearDown() override {
    controller_.GetBackupActions().SetOperations({});
    recording_.reset();
    BackupTreeWindow::TearDown();
  }
  // The first server's ESX host takes a login.
  std::string FirstInventory() const override {
    return std::string(kFirstInventory) + "esxlogin\t10.0.0.7\troot\tEsxSecret\n";
  }

  bool IsExpanded(const std::string& caption, int kind) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const ui::ReportRow* shown = tree.GetRow(row);
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(shown->record);
      if (record->caption() == caption && record->kind() == kind) return shown->IsExpanded();
    }
    ADD_FAILURE() << "no row " << caption;
    return false;
  }
  // Selects the row, every row expanded, and double clicks it as a user does.
  void DoubleClick(const std::string& caption, int kind) {
    Select(caption, kind);
    Tree().OnTreeDoubleClick(RowCentre(caption, kind));
    ui::ProcessPendingMessages();
  }
  // The first server disconnected, its row rebuilt and selected; its row's caption.
  std::string DisconnectFirst() {
    const std::string first = first_.Host().GetValueText();
    recording_->DisconnectBackupServer(Model(first_));
    Tree().RefreshTree();
    Select(first, SnapinItem::kBackupServer);
    return first;
  }
  SharedPtr<ESXServer> FirstEsx() { return Model(first_)->FindESXServerByName("ESX1"); }
  BackupJobsPane& Jobs() { return *frame_->GetBackupJobsPane(); }
  std::string ActionPane() { return frame_->status_bar().GetPaneText(ConsoleMainFrame::kActionPaneId); }

  std::shared_ptr<WizardRecordingConsole> recording_;
  int loginsAsked_ = 0;
  int esxLoginsAsked_ = 0;
  std::function<void(const BackupServer&)> beforeLogin_;
};

TEST_F(BackupHandOver, ADoubleClickLogsInWhatIsNotLoggedInAndLeavesEveryOtherRowToTheTree) {
  const std::string first = first_.Host().GetValueText();
  const std::string second = second_.Host().GetValueText();
  ASSERT_NE(FirstEsx().Get(), nullptr);
  ASSERT_TRUE(FirstEsx()->IsConnected()) << "the agent reports its ESX host";
  ASSERT_NE(FirstEsx()->GetState(), ESXServer::kStateConnected);
  struct Case {
    const char* what;
    std::string caption;
    int kind;
    std::function<void()> before;
    // Left to the tree, a row with children expands or collapses and one without stays; a row
    // that logs in is rebuilt by the refresh that follows, as it may be.
    enum { kLogsIn, kToggles, kStays } rowAfter;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a backup server not connected", first, SnapinItem::kBackupServer,
       [&] {
         recording_->DisconnectBackupServer(Model(first_));
         ASSERT_EQ(Model(first_)->GetAgentCount(), 0);
       },
       Case::kLogsIn,
       [&] {
         EXPECT_EQ(loginsAsked_, 1);
         EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected);
         // Only a session the server took reads its agents again.
         ASSERT_EQ(Model(first_)->GetAgentCount(), 1);
         EXPECT_EQ(Model(first_)->GetAgent(0)->GetClientID(), 11u);
       }},
      {"a connected backup server", second, SnapinItem::kBackupServer, nullptr, Case::kToggles,
       [&] {
         EXPECT_EQ(loginsAsked_, 1) << "no login asked";
         EXPECT_EQ(Model(second_)->GetState(), BackupServer::kStateConnected);
       }},
      {"an ESX server its agent reports", kEsxRow, SnapinItem::kEsxServer, nullptr, Case::kLogsIn,
       [&] {
         EXPECT_EQ(esxLoginsAsked_, 1);
         // The server answers a connect only for the login its inventory accepts.
         EXPECT_EQ(FirstEsx()->GetState(), ESXServer::kStateConnected);
       }},
      // Its row has no children to show: nothing happens at all.
      {"an ESX server logged in to", kEsxRow, SnapinItem::kEsxServer, nullptr, Case::kStays,
       [&] { EXPECT_EQ(esxLoginsAsked_, 1) << "no second login"; }},
      {"a filled ESX servers group", "ESX Servers", SnapinItem::kEsxServerGroup, nullptr, Case::kToggles,
       [&] { EXPECT_TRUE(recording_->wizards.empty()); }},
      {"a filled Hyper-V servers group", "Hyper-V Servers", SnapinItem::kHyperVServerGroup, nullptr, Case::kToggles,
       [&] { EXPECT_TRUE(recording_->wizards.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::ModalScript script;
    if (c.before) c.before();
    Tree().RefreshTree();
    Select(c.caption, c.kind);
    const bool expanded = IsExpanded(c.caption, c.kind);
    Tree().OnTreeDoubleClick(RowCentre(c.caption, c.kind));
    ui::ProcessPendingMessages();
    c.check();
    if (c.rowAfter != Case::kLogsIn) {
      EXPECT_EQ(IsExpanded(c.caption, c.kind) != expanded, c.rowAfter == Case::kToggles) << "the row's expansion";
    }
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_TRUE(script.task_dialogs_shown().empty());
  }
}

// Both groups empty: no ESX host anywhere, and no connected server to list Hyper-V hosts.
class BackupHandOverEmptyGroups : public BackupHandOver {
 protected:
  std::string FirstInventory() const override {
    std::string inventory = kFirstInventory;
    for (const char* line : {"esx\t11\tESX1\t10.0.0.7\n", "machine\t10.0.0.7\tvm-esx\n"}) {
      const std::size_t at = inventory.find(line);
      if (at != std::string::npos) inventory.erase(at, std::string(line).size());
    }
    return inventory;
  }
};

TEST_F(BackupHandOverEmptyGroups, ADoubleClickOnAnEmptyGroupOpensItsAddWizardAndTheTreeStillToggles) {
  recording_->DisconnectBackupServer(Model(first_));
  recording_->DisconnectBackupServer(Model(second_));
  Tree().RefreshTree();
  for (const auto& [caption, kind, wizard] :
       {std::tuple<std::string, int, std::string>{"ESX Servers", SnapinItem::kEsxServerGroup, "esx"},
        {"Hyper-V Servers", SnapinItem::kHyperVServerGroup, "hyper-v"}}) {
    recording_->wizards.clear();
    Select(caption, kind);
    ASSERT_EQ(Tree().GetSelectedItem()->GetKind(), kind);
    std::vector<SharedPtr<SnapinItem>> children;
    ASSERT_EQ(Tree().GetSelectedItem()->GetChildren(children, 0), 0) << caption;
    Tree().OnTreeDoubleClick(RowCentre(caption, kind));
    EXPECT_EQ(recording_->wizards, std::vector<std::string>{wizard}) << caption;
    // Left to the tree too, so a second double click opens the wizard again.
    Tree().OnTreeDoubleClick(RowCentre(caption, kind));
    EXPECT_EQ(recording_->wizards.size(), 2u) << caption;
  }
  EXPECT_EQ(loginsAsked_, 0);
}

TEST_F(BackupHandOver, ADoubleClickWhileTheLoginOfOneBeforeItAsksStartsNothingAndTheNextOnlyToggles) {
  const std::string first = DisconnectFirst();
  // The second double click comes while the first one's login dialog runs its loop.
  bool handled = false;
  bool again = true;
  beforeLogin_ = [&](const BackupServer&) {
    if (!again) return;
    again = false;
    handled = controller_.OnTreeItemDoubleClick(Tree().GetSelectedItem());
  };
  Tree().OnTreeDoubleClick(RowCentre(first, SnapinItem::kBackupServer));
  ui::ProcessPendingMessages();
  EXPECT_TRUE(handled) << "taken as done, so the tree does not toggle under the dialog";
  EXPECT_EQ(loginsAsked_, 1) << "one login asked for both";
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected);

  // Double clicked again once logged in: no login, the row toggles.
  DoubleClick(first, SnapinItem::kBackupServer);
  EXPECT_FALSE(IsExpanded(first, SnapinItem::kBackupServer));
  EXPECT_EQ(loginsAsked_, 1);
}

TEST_F(BackupHandOver, ADoubleClickOnTheRowOfAServerRemovedMeanwhileLogsNothingIn) {
  const std::string first = DisconnectFirst();
  const SharedPtr<BackupServer> removed = Tree().GetSelectedItem()->GetBackupServer();
  ASSERT_TRUE(GetBackupServersStorage().RemoveServer(first_.Host()));
  // The row still shows: the tree has not been told yet.
  Tree().OnTreeDoubleClick(RowCentre(first, SnapinItem::kBackupServer));
  ui::ProcessPendingMessages();
  EXPECT_EQ(loginsAsked_, 0);
  EXPECT_EQ(removed->GetState(), BackupServer::kStateNotConnected);
}

TEST_F(BackupHandOver, AServerKilledBetweenTheClickAndTheLoginIsToldOnceAndTheNextDoubleClickLogsIn) {
  const std::string first = DisconnectFirst();
  beforeLogin_ = [&](const BackupServer&) { first_.process.Stop(SIGKILL); };
  {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    DoubleClick(first, SnapinItem::kBackupServer);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "told once";
    EXPECT_NE(script.task_dialogs_shown()[0].content.find("Failed to log in"), std::string::npos)
        << script.task_dialogs_shown()[0].content;
    EXPECT_EQ(script.task_dialogs_shown()[0].content.find("Secret1"), std::string::npos) << "no password shown";
  }
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateNotConnected);
  EXPECT_NE(FindRow(first, SnapinItem::kBackupServer), nullptr) << "the row stays";

  // Back on its port: the next double click logs in.
  beforeLogin_ = nullptr;
  ASSERT_TRUE(first_.Start(FirstInventory()));
  ui::testing::ModalScript script;
  DoubleClick(first, SnapinItem::kBackupServer);
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(loginsAsked_, 2);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

TEST_F(BackupHandOver, ADoubleClickOnAServerThatKeepsSilentWaitsBehindTheWaitDialogWithTheWindowServed) {
  const std::string first = DisconnectFirst();
  // Stopped, it still takes the connection: the login's answer is what it holds back.
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  ui::testing::ModalScript script{[](const std::string&) {}};
  bool served = false;
  script.WatchWait([&](ui::Dialog&) {
    ui::PostToUiThread([&] { served = true; });
    ui::ProcessPendingMessages();
    test_support::ThawChild(first_.process.pid());
  });
  DoubleClick(first, SnapinItem::kBackupServer);
  EXPECT_GE(script.waits_shown().size(), 1u) << "the login waited behind the wait dialog";
  EXPECT_TRUE(served) << "the window's thread ran what was handed to it meanwhile";
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected) << "logged in once it went on";
  EXPECT_EQ(Model(first_)->GetStoragePoolCount(), 1);

  // The same for its ESX host's login, which its backup server carries.
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  served = false;
  script.WatchWait([&](ui::Dialog&) {
    ui::PostToUiThread([&] { served = true; });
    ui::ProcessPendingMessages();
    test_support::ThawChild(first_.process.pid());
  });
  const std::size_t waits = script.waits_shown().size();
  DoubleClick(kEsxRow, SnapinItem::kEsxServer);
  EXPECT_GT(script.waits_shown().size(), waits);
  EXPECT_TRUE(served);
  EXPECT_EQ(FirstEsx()->GetState(), ESXServer::kStateConnected);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

TEST_F(BackupHandOver, TheArchivesDockTheJobPaneWithTheRunningJobAStorageServerClosesItAndItComesBackTheSame) {
  Select("Archives", SnapinItem::kArchivesList);
  // Its place and options are the jobs pane's own (BackupJobsPaneTest): here, the hand-over.
  ui::DockingPane* pane = Jobs().GetPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown() && pane->GetExtent() == 120; }))
      << "extent " << pane->GetExtent();
  QuarlenActiveTasksPage* view = Jobs().GetView();
  ASSERT_TRUE(view != nullptr && view->IsVisible());
  // The first server's running backup: its machine, its kind, its server.
  const auto rows = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < view->GetItemCount(); ++row) {
      shown.push_back(view->GetItemText(row, 0) + "|" + view->GetItemText(row, 1) + "|" + view->GetItemText(row, 8));
    }
    return shown;
  };
  const std::vector<std::string> running{"web|Backup (Base)|" + first_.Host().GetValueText()};
  EXPECT_EQ(rows(), running);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "job_pane")));

  Select(host_.GetValueText(), SnapinItem::kServer);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !Jobs().IsShown(); }));
  EXPECT_FALSE(view->IsVisible());

  Select("Archives", SnapinItem::kArchivesList);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  EXPECT_EQ(Jobs().GetView(), view) << "the same view";
  EXPECT_EQ(Jobs().GetPane(), pane);
  EXPECT_EQ(rows(), running);

  // No selection: the pane stays as it is.
  const SharedPtr<SnapinItem> archives = Tree().GetSelectedItem();
  controller_.OnTreeSelectionChanged(archives, SharedPtr<SnapinItem>(), SharedPtr<SnapinItem>());
  frame_->ShowPaneForSelection(SharedPtr<SnapinItem>());
  ui::ProcessPendingMessages();
  EXPECT_TRUE(Jobs().IsShown());
  EXPECT_EQ(Jobs().GetView(), view);
}

TEST_F(BackupHandOver, ARefreshOfEveryServerShowsRefreshingUntilItEndsInEachLanguageAndKeepsTheNewSelection) {
  Select("Archives", SnapinItem::kArchivesList);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  ASSERT_EQ(ActionPane(), "");
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "it-it", "Italiano", "IT-"));
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();

  // The first server keeps silent, so the refresh waits for it behind the wait dialog.
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  std::string shown;
  std::string afterStatusRefresh;
  std::string translated;
  std::string backInEnglish;
  ui::testing::ModalScript script{[](const std::string&) {}};
  script.WatchWait([&](ui::Dialog&) {
    shown = ActionPane();
    EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "refreshing_indicator")));
    // A server's own status refresh meanwhile leaves the indicator up.
    frame_->Post(BreviskCommandManager::kRefreshMessage);
    ui::ProcessPendingMessages();
    afterStatusRefresh = ActionPane();
    if (UseLocalizationsFolder(languages.path() + "/").SetLanguage("it-it")) frame_->ApplyLanguage();
    translated = ActionPane();
    if (UseLocalizationsFolder(english).SetLanguage("en-us")) frame_->ApplyLanguage();
    backInEnglish = ActionPane();
    // Asked for again from inside (the scheduler's storage refresh): it returns at once.
    controller_.GetBackupActions().RefreshStorageServers();
    // The user moves on to a storage server while the refresh runs.
    Select(host_.GetValueText(), SnapinItem::kServer);
    ui::ProcessPendingMessages();
    test_support::ThawChild(first_.process.pid());
  });
  script.AnswerMenu(static_cast<int>(SnapinItem::kRefreshCommand));
  // The Refresh of the backup root's menu, while the archives stay selected.
  Tree().OnContextMenu({-1, -1}, FindRow("Backup Infrastructure", SnapinItem::kBackupRoot));
  ASSERT_EQ(script.menus_shown().size(), 1u);
  ASSERT_EQ(script.waits_shown().size(), 1u) << "the silent server was waited for";

  const std::string indicator =
      "<StackPanel Orientation='Horizontal'><Image Source='res://#327'/><TextBlock>Refreshing...</TextBlock></StackPanel>";
  EXPECT_EQ(shown, indicator);
  EXPECT_EQ(afterStatusRefresh, indicator);
  EXPECT_NE(translated.find("<TextBlock>IT-Refreshing...</TextBlock>"), std::string::npos) << translated;
  EXPECT_EQ(backInEnglish, indicator);
  // The refresh's end clears it and keeps the user's new selection and its storage view.
  EXPECT_EQ(ActionPane(), "");
  EXPECT_FALSE(frame_->IsRefreshingIndicatorShown());
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetKind(), SnapinItem::kServer);
  EXPECT_FALSE(Jobs().IsShown());
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected) << "read once it went on";
  EXPECT_TRUE(script.task_dialogs_shown().empty());

  // A language switch afterwards brings no indicator back.
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("it-it"));
  frame_->ApplyLanguage();
  EXPECT_EQ(ActionPane(), "");
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  frame_->ApplyLanguage();
}

TEST_F(BackupHandOver, TheStatusRefreshClearsTheIndicatorWhenNoRefreshOfEveryServerRuns) {
  frame_->ShowRefreshingIndicator();
  ASSERT_TRUE(frame_->IsRefreshingIndicatorShown());
  frame_->Post(BreviskCommandManager::kRefreshMessage);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return ActionPane().empty(); }));
  EXPECT_FALSE(frame_->IsRefreshingIndicatorShown());
}

}  // namespace
