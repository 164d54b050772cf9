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
#include "platform/ui/docking/docking_pane.h"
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
                                                        "job\t11\t5\t2\tweb\n";
    std::string error;
    ASSERT_TRUE(backupServer_.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-backup-server",
                                    {"--data", backupData_.path(), "--listen", "127.0.0.1", "--port", "0"}, &error))
        << error;
    const std::optional<std::string> ready = backupServer_.WaitForLine("ready port=", 10000);
    ASSERT_TRUE(ready.has_value()) << backupServer_.output();
    backup_ = SharedPtr<BackupServer>(new BackupServer(HostID("", "127.0.0.1", ready->substr(std::strlen("ready port=")))));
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

  const InstallationSettings settings_ = GetInstallationSettings();
  CriticalSection callbackLock_;
  LVOstwain binding_{callbackLock_};
  test_support::TemporaryFolder backupData_;
  test_support::ChildProcess backupServer_;
  SharedPtr<BackupServer> backup_;
};

TEST_F(BackupJobsPaneTest, ABackupSelectionDocksTheRunningJobsAtTheBottomAndAStorageOneTakesThemBack) {
  ASSERT_NO_FATAL_FAILURE(ConnectBackupServer());
  Select(host_.GetValueText(), SnapinItem::kServer);
  EXPECT_EQ(Jobs().GetPane(), nullptr) << "a storage selection makes no pane";

  frame_->UpdateForItem(Item(SnapinItem::kBackupServer, backup_));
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
  EXPECT_EQ(view->GetItemText(0, 1), "Backup");
  EXPECT_EQ(view->GetItemText(0, 4), backup_->GetHostID().GetValueText());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("shell", "backup_jobs_pane")));

  // The servers' root row, chosen in the tree, takes the pane back.
  Tree().tree_control().SetFocusedRow(0);
  ASSERT_EQ(frame_->GetTreeView()->GetSelectedItem()->GetKind(), SnapinItem::kServersRoot);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !Jobs().IsShown(); }));
  EXPECT_FALSE(view->IsVisible());

  // The next showing reads the jobs again, in the same pane and view.
  view->DeleteAllItems();
  frame_->UpdateForItem(Item(SnapinItem::kArchivesList));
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
  EXPECT_EQ(view->GetItemText(0, 1), "Backup");
}

TEST_F(BackupJobsPaneTest, NoSelectionLeavesThePaneAsItIs) {
  frame_->UpdateForItem(Item(SnapinItem::kBackupRoot));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Jobs().IsShown(); }));
  frame_->UpdateForItem(SharedPtr<SnapinItem>());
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
