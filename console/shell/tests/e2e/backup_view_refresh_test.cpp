// The main window's answer to the backup client's refresh message over a real storage node:
// each message of a burst refreshes the tree and the details view, and a pinged command that
// leaves the pending table makes the window refresh through the real transport and the local
// backup server.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/backup_server.h"
#include "console/controller/backup_actions.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "foundation/security/installation_settings.h"
#include "foundation/sync/critical_section.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

constexpr char kBusyText[] = "Refreshing the backup servers...";

class BackupViewRefreshTest : public MainWindowOverNode {
 protected:
  void SetUp() override {
    // The window takes the command manager's messages only while the product is on.
    ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=yes\n"));
    MainWindowOverNode::SetUp();
  }
  void TearDown() override {
    MainWindowOverNode::TearDown();
    ReplaceInstallationSettings(settings_);
  }

  bool TreeHasRowOf(const std::string& address) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->caption().find(address) != std::string::npos) return true;
    }
    return false;
  }
  std::string ActionPaneText() { return frame_->status_bar().GetPaneText(BackupActions::kActionPaneId); }

  const InstallationSettings settings_ = GetInstallationSettings();
};

TEST_F(BackupViewRefreshTest, EachMessageOfABurstRefreshesTheViewsAndNoneIsMerged) {
  frame_->SetStatusPaneText(BackupActions::kActionPaneId, kBusyText);
  EXPECT_EQ(ActionPaneText(), kBusyText);
  // Queued in order on the window's thread: a new saved server, the refresh message, a look at
  // the tree. Only the message between them can have put the server's row in the tree.
  constexpr int kBurst = 12;
  int shown = 0;
  int looked = 0;
  for (int i = 0; i < kBurst; ++i) {
    const std::string address = "127.9.0." + std::to_string(10 + i);
    ASSERT_TRUE(ui::PostToUiThread([address] {
      const HostID host("", address, "3261");
      GetConnectionsStorage().AddConnection(host, {}, "root", {}, false);
      GetConnectionsGroupsManager().AddConnectionToGeneralGroup(GetConnectionsStorage().FindConnection(host));
    }));
    ASSERT_TRUE(ui::Window::Post(frame_->handle(), BreviskCommandManager::kRefreshMessage));
    ASSERT_TRUE(ui::PostToUiThread([&, address] {
      if (TreeHasRowOf(address)) ++shown;
      ++looked;
    }));
  }
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return looked == kBurst; }));
  EXPECT_EQ(shown, kBurst) << "every message refreshed the tree";
  EXPECT_EQ(ActionPaneText(), "");
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("shell", "backup_refresh_burst")));
  for (int i = 0; i < kBurst; ++i) {
    GetConnectionsStorage().RemoveConnection(HostID("", "127.9.0." + std::to_string(10 + i), "3261"));
  }
}

TEST_F(BackupViewRefreshTest, AReselectShowsTheTreesSelectionAgainAndAPlainRefreshKeepsThePages) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  ASSERT_NE(frame_->GetTreeView()->GetSelectedItem().Get(), nullptr);
  // The details view shows the servers root's pages; a plain refresh keeps them, a reselect
  // brings the tree's selection (rebuilt by the refresh) back.
  const SharedPtr<SnapinItem> root = Tree().GetRootItem();
  frame_->GetDetailsView()->SelectItem(root, SharedPtr<SnapinItem>(), true);
  ASSERT_EQ(frame_->GetDetailsView()->GetShownItem()->GetKind(), root->GetKind());
  controller_.GetBackupActions().RefreshViews(SharedPtr<BackupServer>());
  EXPECT_EQ(frame_->GetDetailsView()->GetShownItem()->GetKind(), root->GetKind());
  controller_.GetBackupActions().RefreshViewsAndReselect(SharedPtr<BackupServer>());
  const SharedPtr<SnapinItem> selected = frame_->GetTreeView()->GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  EXPECT_EQ(selected->GetKind(), SnapinItem::kServer);
  EXPECT_EQ(frame_->GetDetailsView()->GetShownItem().Get(), selected.Get());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("shell", "backup_refresh_reselect")));
}

TEST_F(BackupViewRefreshTest, APingThatLeavesThePendingTableRefreshesTheWindow) {
  test_support::TemporaryFolder data;
  test_support::ChildProcess server;
  std::string error;
  ASSERT_TRUE(server.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-backup-server",
                           {"--data", data.path(), "--listen", "127.0.0.1", "--port", "0"}, &error))
      << error;
  const std::optional<std::string> ready = server.WaitForLine("ready port=", 10000);
  ASSERT_TRUE(ready.has_value()) << server.output();
  CriticalSection callbackLock;
  LVOstwain binding(callbackLock);
  ASSERT_TRUE(binding.LoadOstwainLibrary(LUMIVANE_BINARY_DIR "/lib/ostwain.so"));
  const SharedPtr<BackupServer> backup(
      new BackupServer(HostID("", "127.0.0.1", ready->substr(std::strlen("ready port=")))));

  frame_->SetStatusPaneText(BackupActions::kActionPaneId, kBusyText);
  // The facade's calls run on a worker; the window thread only serves its messages.
  std::atomic<int> pinged{-1};
  std::thread worker([&] {
    const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    if (BackupFacade::ConnectAndLogin(backup, "admin", "admin", response) != 0) {
      pinged = 2;
      ui::PostToUiThread([] {});
      return;
    }
    pinged = BackupFacade::Ping(backup, true, SharedPtr<QuarlenResponse>(new QuarlenResponse()));
    ui::PostToUiThread([] {});
  });
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return pinged != -1 && ActionPaneText().empty(); }))
      << "pinged " << pinged << ", pane '" << ActionPaneText() << "'";
  worker.join();
  EXPECT_EQ(pinged, 0);
  binding.UnloadOstwainLibrary();
  server.Stop(SIGTERM);
}

}  // namespace
