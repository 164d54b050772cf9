// The main window's pane of backup jobs over a real storage node and the local backup server:
// a selection of the backup product docks the pane at the bottom with the server's running jobs,
// a storage selection takes it back, and the next backup selection brings back the same pane
// and view with the jobs read again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/console/views/quarlen_active_tasks_page.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/shell/backup_jobs_pane.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "foundation/security/installation_settings.h"
#include "foundation/sync/critical_section.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/job_info.h"
#include "console/controller/backup_actions.h"
#include "console/shell/command_bars.h"
#include "console/shell/job_manager.h"
#include "platform/os/clock.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

// A tree item of the backup product as the tree's backup branch makes them.
class BackupItem : public SnapinItem {
 public:
  BackupItem(int kind, const SharedPtr<BackupServer>& server) : SnapinItem(kind, {}, {}, {}) {
    SetBackupServer(server);
  }
  int GetChildren(std::vector<SharedPtr<SnapinItem>>&, int) const override { return 0; }
};

SharedPtr<SnapinItem> Item(int kind, const SharedPtr<BackupServer>& server = {}) {
  return SharedPtr<SnapinItem>(new BackupItem(kind, server));
}

class BackupJobsPaneTest : public MainWindowOverNode {
 protected:
  void SetUp() override {
    ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=yes\n"));
    MainWindowOverNode::SetUp();
    ASSERT_TRUE(binding_.LoadOstwainLibrary(LUMIVANE_BINARY_DIR "/lib/ostwain.so"));
    std::ofstream(backupData_.path() + "/inventory") << "login\tadmin\tSecret1\n"
                                                        "agent\t11\tonline\n"
                                                        "hyperv\t11\tHV1\thv1.local\n"
                                                        "machine\thv1.local\tweb\n"
                                                        "job\t11\t5\t2\tweb\n" << moreJobs_;
    ASSERT_NO_FATAL_FAILURE(StartBackupServer("0"));
    backup_ = SharedPtr<BackupServer>(new BackupServer(HostID("", "127.0.0.1", backupPort_)));
  }
  void TearDown() override {
    for (int i = GetBackupServersStorage().GetCount() - 1; i >= 0; --i) {
      GetBackupServersStorage().RemoveServer(GetBackupServersStorage().GetServer(i)->GetHostID());
    }
    binding_.UnloadOstwainLibrary();
    if (backupServer_.IsRunning()) backupServer_.Stop(SIGTERM);
    MainWindowOverNode::TearDown();
    ReplaceInstallationSettings(settings_);
  }

  static SharedPtr<QuarlenResponse> Fresh() { return SharedPtr<QuarlenResponse>(new QuarlenResponse()); }
  // The backup server logged in, listed and connected, its agent's jobs in the model.
  void ConnectBackupServer() {
    ASSERT_EQ(BackupFacade::ConnectAndLogin(backup_, "admin", "Secret1", Fresh()), 0);
    ASSERT_EQ(BackupFacade::GetClients(backup_, false, false, Fresh()), 0);
    ASSERT_EQ(BackupFacade::GetClientStatistics(backup_, backup_->GetAgent(0), Fresh()), 0);
    backup_->SetState(BackupServer::kStateConnected);
    ASSERT_TRUE(GetBackupServersStorage().AddServer(backup_));
  }
  BackupJobsPane& Jobs() { return *frame_->GetBackupJobsPane(); }
  ui::ToolBar& Standard() { return *frame_->GetCommandBars()->standard(); }
  ui::ToolBar& Tools() { return *frame_->GetCommandBars()->tools(); }
  // (Re)starts the server on its data folder; `port` 0 takes a free one.
  void StartBackupServer(const std::string& port) {
    std::string error;
    ASSERT_TRUE(backupServer_.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-backup-server",
                                    {"--data", backupData_.path(), "--listen", "127.0.0.1", "--port", port}, &error))
        << error;
    const std::optional<std::string> ready = backupServer_.WaitForLine("ready port=", 10000);
    ASSERT_TRUE(ready.has_value()) << backupServer_.output();
    backupPort_ = ready->substr(std::strlen("ready port="));
  }

  const InstallationSettings settings_ = GetInstallationSettings();
  CriticalSection callbackLock_;
  LVOstwain binding_{callbackLock_};
  test_support::TemporaryFolder backupData_;
  test_support::ChildProcess backupServer_;
  std::string backupPort_;
  SharedPtr<BackupServer> backup_;
  std::string moreJobs_;  // inventory lines of a fixture's own
};

TEST_F(BackupJobsPaneTest, ABackupSelectionDocksTheRunningJobsAtTheBottomAndAStorageOneTakesThemBack) {
  ASSERT_NO_FATAL_FAILURE(ConnectBackupServer());
  Select(host_.GetValueText(), SnapinItem::kServer);
  EXPECT_EQ(Jobs().GetPane(), nullptr) << "a storage selection makes no pane";
  EXPECT_EQ(Standard().GetFlags(), 0u);
  // The Tools toolbar shown (the view options hide it) sits beside the Standard one.
  Tools().Show(true);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Tools().GetRect().left > 0; }));
  EXPECT_EQ(Tools().GetRect().top, Standard().GetRect().top);

  frame_->ShowPaneForSelection(Item(SnapinItem::kBackupServer, backup_));
  // Backup mode: the Standard toolbar, at the top, has its row to itself.
  EXPECT_EQ(Standard().GetFlags(), ui::bar_flag::kAlignTop | ui::bar_flag::kStretched);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Tools().GetRect().top >= Standard().GetRect().bottom; }))
      << "the Tools toolbar went to the next row";
  EXPECT_EQ(Standard().GetRect().Width(), frame_->GetClientSize().width);
  ui::DockingPane* pane = Jobs().GetPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->id(), QuarlenActiveTasksPage::kPaneId);
  EXPECT_EQ(pane->side(), ui::DockSide::kBottom);
  EXPECT_EQ(pane->options(), 15u);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown() && pane->GetExtent() == BackupJobsPane::kHeight; }))
      << "extent " << pane->GetExtent();
  QuarlenActiveTasksPage* view = Jobs().GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsVisible());
  ASSERT_EQ(view->GetItemCount(), 1);
  EXPECT_EQ(view->GetItemText(0, 0), "web");
  EXPECT_EQ(view->GetItemText(0, 1), "Backup (Increment)");
  EXPECT_EQ(view->GetItemText(0, 8), backup_->GetHostID().GetValueText());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("shell", "backup_jobs_pane")));

  // The servers' root row, chosen in the tree, takes the pane back.
  Tree().tree_control().SetFocusedRow(0);
  ASSERT_EQ(frame_->GetTreeView()->GetSelectedItem()->GetKind(), SnapinItem::kServersRoot);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !Jobs().IsShown(); }));
  EXPECT_FALSE(view->IsVisible());
  EXPECT_EQ(Standard().GetFlags(), 0x41u) << "the flags stay in storage mode";

  // The next showing reads the jobs again, in the same pane and view.
  view->DeleteAllItems();
  frame_->ShowPaneForSelection(Item(SnapinItem::kArchivesList));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  EXPECT_EQ(Jobs().GetPane(), pane);
  EXPECT_EQ(Jobs().GetView(), view);
  EXPECT_TRUE(view->IsVisible());
  ASSERT_EQ(view->GetItemCount(), 1);
  EXPECT_EQ(view->GetItemText(0, 0), "web");

  // The window's language reaches the pane's captions and rows.
  view->SetColumnText(0, "x");
  view->SetItemText(0, 1, "y");
  frame_->ApplyLanguage();
  EXPECT_EQ(view->GetColumnText(0), "Machine");
  EXPECT_EQ(view->GetItemText(0, 1), "Backup (Increment)");
}

// The pane on screen follows the job manager's rounds as the page does, and keeps the user's
// row with its job: through a job that ends, the server's loss (killed) and its return.
class BackupJobsPaneRounds : public BackupJobsPaneTest {
 protected:
  void SetUp() override {
    moreJobs_ = "job\t11\t6\t12\tdb\n";
    BackupJobsPaneTest::SetUp();
    SetFrontController(&controller_);
    BackupConsoleHooks hooks;
    hooks.askLogin = [](const BackupServer&) { return std::optional<BackupLogin>(BackupLogin{"admin", "Secret1", false}); };
    console_ = InstallBackupConsole(controller_, hooks);
  }
  void TearDown() override {
    GetJobManager().Stop();
    // Work the console handed to the UI thread runs while it is still installed.
    DrainUiThread();
    controller_.GetBackupActions().SetOperations(nullptr);
    controller_.GetBackupActions().SetJobsRefresh(nullptr);
    controller_.GetBackupActions().SetStorageServersRefresh(nullptr);
    console_.reset();
    SetFrontController(nullptr);
    BackupJobsPaneTest::TearDown();
  }
  // One round of the job manager now: a start refreshes at once. The pane reads the model at
  // most every two seconds of the clock, so the clock moves on first; and the nudges of the round
  // before are handled first, or a late one would spend this round's reading on the model as it
  // was before this round's refresh.
  void Round() {
    GetJobManager().Stop();
    DrainUiThread();
    clock_.Advance(QuarlenActiveTasksPage::kMinRefreshMs);
    GetJobManager().Start();
  }
  // Runs what was posted to the UI thread so far.
  static bool DrainUiThread() {
    bool drained = false;
    ui::PostToUiThread([&] { drained = true; });
    return ui::testing::PumpUntil([&] { return drained; });
  }
  std::vector<std::string> Machines() {
    std::vector<std::string> machines;
    for (int row = 0; row < Jobs().GetView()->GetItemCount(); ++row) machines.push_back(Jobs().GetView()->GetItemText(row, 0));
    return machines;
  }
  std::string SelectedMachine() {
    const int row = Jobs().GetView()->GetNextSelectedItem(-1);
    return row < 0 ? "" : Jobs().GetView()->GetItemText(row, 0);
  }

  std::shared_ptr<BackupConsole> console_;
  os::ManualClock clock_;
};

TEST_F(BackupJobsPaneRounds, TheShownPaneFollowsTheRoundsAndKeepsTheUsersJobThroughALossAndAReturn) {
  ASSERT_NO_FATAL_FAILURE(ConnectBackupServer());
  os::ScopedClockOverride useClock(clock_);
  frame_->ShowPaneForSelection(Item(SnapinItem::kBackupServer, backup_));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  QuarlenActiveTasksPage& view = *Jobs().GetView();
  EXPECT_TRUE(GetJobManager().IsFollowed(view.handle()));
  ASSERT_EQ(Machines(), (std::vector<std::string>{"web", "db"}));
  view.ClickRow(1);
  ASSERT_EQ(SelectedMachine(), "db");

  // The job before it ends on the server: the next round moves the user's row up with its job.
  const SharedPtr<JobList> jobs = backup_->GetJobs();
  ASSERT_EQ(BackupFacade::StopJob(backup_, backup_->GetAgent(0), (*jobs)[0], Fresh()), 0);
  Round();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Machines() == std::vector<std::string>{"db"}; }))
      << Machines().size() << " rows";
  EXPECT_EQ(SelectedMachine(), "db");
  EXPECT_EQ(view.GetSelectedCount(), 1);

  // Killed: the round finds the server gone, says so once, and the pane empties.
  std::string shown;
  {
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer answer;
    answer.button = 1;
    answer.before = [&](ui::TaskDialog& dialog) { shown = dialog.Contents().content; };
    script.AnswerTaskDialog(answer);
    backupServer_.Stop(SIGKILL);
    Round();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !shown.empty() && view.GetItemCount() == 0; }))
        << view.GetItemCount() << " rows";
    EXPECT_EQ(backup_->GetState(), BackupServer::kStateNotConnected);
    EXPECT_NE(shown.find("has been lost"), std::string::npos) << shown;
    EXPECT_EQ(view.GetSelectedCount(), 0);
    // A round while it is away changes nothing and asks nothing.
    Round();
    GetJobManager().Stop();
    ASSERT_TRUE(DrainUiThread());
    EXPECT_EQ(script.unanswered(), 0);
  }

  // Back on its port and logged in again: the next round lists its job again.
  ASSERT_NO_FATAL_FAILURE(StartBackupServer(backupPort_));
  ASSERT_TRUE(controller_.GetBackupActions().Operations()->LoginToBackupServer(backup_, false));
  Round();
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Machines() == std::vector<std::string>{"db"}; }))
      << Machines().size() << " rows";

  // Withdrawn, the pane follows no rounds; shown again it does.
  Tree().tree_control().SetFocusedRow(0);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !Jobs().IsShown(); }));
  EXPECT_FALSE(GetJobManager().IsFollowed(view.handle()));
  frame_->ShowPaneForSelection(Item(SnapinItem::kStoragePool));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  EXPECT_TRUE(GetJobManager().IsFollowed(view.handle()));
}

TEST_F(BackupJobsPaneTest, NoSelectionLeavesThePaneAsItIs) {
  frame_->ShowPaneForSelection(Item(SnapinItem::kBackupRoot));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  frame_->ShowPaneForSelection(SharedPtr<SnapinItem>());
  EXPECT_TRUE(Jobs().IsShown());
}

TEST(BackupJobsPaneKinds, TheBackupProductsItemsAreTheBackupServersOnesAndItsFolders) {
  const SharedPtr<BackupServer> server(new BackupServer(HostID("", "127.0.0.1", "9090")));
  struct Case {
    int kind;
    bool withServer;
    bool backup;
  };
  const Case cases[] = {
      {SnapinItem::kBackupRoot, false, true},        {SnapinItem::kBackupServersList, false, true},
      {SnapinItem::kArchivesList, false, true},      {SnapinItem::kEsxServerGroup, false, true},
      {SnapinItem::kHyperVServerGroup, false, true}, {SnapinItem::kStoragePool, false, true},
      {SnapinItem::kEsxServer, true, true},          {SnapinItem::kBackupServer, true, true},
      {SnapinItem::kEsxServer, false, false},        {SnapinItem::kBackupServer, false, false},
      {SnapinItem::kServer, false, false},           {SnapinItem::kServersRoot, false, false},
      {SnapinItem::kStoragePools, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackupJobsPane::IsBackupItem(*Item(c.kind, c.withServer ? server : SharedPtr<BackupServer>())), c.backup)
        << "kind " << c.kind << (c.withServer ? " with its server" : "");
  }
}

}  // namespace
