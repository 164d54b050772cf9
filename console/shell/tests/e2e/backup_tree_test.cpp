// The backup branch of the main window's tree with the backup product on, its console plug-in
// (module 5100) loaded and two local backup servers on loopback, logged in through the backup
// console: the branch's rows, the items' commands reaching their actions, the model and the
// servers, a refresh that keeps the view, and the pages of the empty folders.
#include "console/shell/tests/e2e/backup_tree_window.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/controller/snapins_storage.h"
#include "console/pages/server/physical_computers_page.h"
#include "console/pages/server/tree_item_list_view.h"
#include "console/pages/storage/xen_general_page.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/pane_markup.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_backups.h"
#include "console/tree/snapin_machines.h"
#include "foundation/security/installation_settings.h"
#include "foundation/sync/critical_section.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/freeze.h"

namespace {

using backup_window_testing::BackupTreeWindow;
using backup_window_testing::LocalBackupServer;

TEST_F(BackupTreeWindow, TheTreeShowsTheBranchOfBothServersInItsOrder) {
  const std::string one = first_.Host().GetValueText();
  const std::string two = second_.Host().GetValueText();
  const std::vector<std::string> expected{
      "0 3600 Backup Infrastructure",
      "1 6200 Archives",
      "2 4200 Pool A(127.0.0.1)",
      "2 4200 Pool B(127.0.0.1)",
      "2 4200 Pool C(127.0.0.1)",
      "1 6600 ESX Servers",
      "2 6000 10.0.0.7(127.0.0.1)",
      "1 6800 Hyper-V Servers",
      "2 4600 HV1(127.0.0.1)",
      "2 4600 HV2(127.0.0.1)",
      "1 6400 Backup Servers",
      "2 3400 " + one,
      "3 3800 Storage Pools",
      "3 5400 Hyper-V Servers",
      "4 4600 HV1",
      "3 5600 ESX Servers",
      "4 6000 10.0.0.7",
      "2 3400 " + two,
      "3 3800 Storage Pools",
      "3 5400 Hyper-V Servers",
      "4 4600 HV2",
      "3 5600 ESX Servers",
  };
  EXPECT_EQ(BackupRows(), expected);
  EXPECT_EQ(Tree().GetArchivesItem()->GetKind(), SnapinItem::kArchivesList);
  // In lists: the first server's pools folder lists its pool, the archives folder every
  // archive of both servers with the pool it was listed from.
  const auto listed = [](const SharedPtr<SnapinItem>& item, const std::string& key) {
    std::vector<SharedPtr<SnapinItem>> children;
    item->GetChildren(children, 2);
    std::vector<std::string> texts;
    for (const SharedPtr<SnapinItem>& child : children) texts.push_back(child->GetFieldValue(key));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const SharedPtr<SnapinItem> pools = ItemOf(SnapinItem::kStoragePools);
  ASSERT_NE(pools.Get(), nullptr);
  EXPECT_EQ(listed(pools, "STORAGE_POOL_NAME"), (std::vector<std::string>{"Pool A"}));
  EXPECT_EQ(listed(pools, "STORAGE_POOL_SIZE"), (std::vector<std::string>{"64 GB"}));
  EXPECT_EQ(listed(Tree().GetArchivesItem(), "SNAPIN_FIELD_ARCHIVES_SP_NAME"),
            (std::vector<std::string>{"Pool A", "Pool A", "Pool C"}));
  EXPECT_EQ(listed(Tree().GetArchivesItem(), "ARCHIVE_NAME"),
            (std::vector<std::string>{"db@hv1.local", "mail@hv2.local", "web@hv1.local"}));
  EXPECT_EQ(listed(ItemOf(SnapinItem::kHypervisor, "HV1"), "MACHINE_NAME"), (std::vector<std::string>{"db", "web"}));
  EXPECT_EQ(listed(ItemOf(SnapinItem::kEsxServer, "10.0.0.7"), "MACHINE_NAME"), (std::vector<std::string>{"vm-esx"}));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "backup_tree")));
}

// A task dialog's answer that presses `button` and keeps the dialog's text.
ui::testing::TaskDialogAnswer Pressing(int button, std::string* text = nullptr) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  if (text != nullptr) answer.before = [text](ui::TaskDialog& dialog) { *text = dialog.Contents().content; };
  return answer;
}

// A backup server's row and its first child (its storage pools) are found by the backup
// server, the second server's rows too; selecting the first child shows it (the rows above
// collapsed first); an unknown backup server finds and selects nothing.
TEST_F(BackupTreeWindow, ABackupServersItemAndFirstChildAreFoundAndSelectedByItsIdentity) {
  const HostID two = second_.Host();
  const SharedPtr<SnapinItem> server = Tree().GetBackupServerItem(two);
  ASSERT_NE(server.Get(), nullptr);
  EXPECT_EQ(server->GetKind(), SnapinItem::kBackupServer);
  EXPECT_TRUE(server->GetHostID().IsEqual(two));
  EXPECT_EQ(Tree().GetBackupServerItem(HostID("127.0.0.1", "1")).Get(), nullptr);

  Tree().tree_control().ExpandAll(false);
  Tree().SelectBackupServerFirstChild(two);
  SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  EXPECT_EQ(selected->GetKind(), SnapinItem::kStoragePools);
  EXPECT_TRUE(selected->GetHostID().IsEqual(two)) << "the second server's pools, not the first's";

  Tree().SelectRoot();
  Tree().SelectBackupServerFirstChildEx(first_.Host());
  selected = Tree().GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  EXPECT_EQ(selected->GetKind(), SnapinItem::kStoragePools);
  EXPECT_TRUE(selected->GetHostID().IsEqual(first_.Host()));
  Tree().SelectBackupServerFirstChild(HostID("127.0.0.1", "1"));
  EXPECT_TRUE(Tree().GetSelectedItem()->GetHostID().IsEqual(first_.Host())) << "the selection stays";
}

// The Host menu offers "Add Backup Host" (33800) in a window opened while the backup console is
// present; the main window's test without it never shows the entry.
TEST_F(BackupTreeWindow, TheHostMenuOffersAddBackupHostWithTheBackupConsole) {
  CloseWindow();
  ASSERT_TRUE(OpenWindow());
  ASSERT_NE(frame_->menu().GetSubMenu(1), nullptr);
  EXPECT_NE(frame_->menu().GetSubMenu(1)->GetCaptionById(33800), "");
}

TEST_F(BackupTreeWindow, EachItemsCommandReachesItsActionAndTheServer) {
  ui::testing::ModalScript script;
  // A machine's backup while its backup job runs is refused, and no wizard opens.
  std::string shown;
  script.AnswerTaskDialog(Pressing(ui::id::kOk, &shown));
  const SharedPtr<SnapinItem> host = ItemOf(SnapinItem::kHypervisor, "HV1");
  ASSERT_NE(host.Get(), nullptr);
  std::vector<SharedPtr<SnapinItem>> machines;
  host->GetChildren(machines, 2);
  SharedPtr<SnapinItem> web;
  for (const SharedPtr<SnapinItem>& machine : machines) {
    if (machine->GetDisplayName() == "web") web = machine;
  }
  ASSERT_NE(web.Get(), nullptr);
  EXPECT_TRUE(web->OnCommand(33406));
  EXPECT_EQ(shown, "A backup job of this machine is running already.");
  // The archive of the same machine refuses its actions while the job runs.
  std::vector<SharedPtr<SnapinItem>> archives;
  const SharedPtr<SnapinItem> poolA = ItemOf(SnapinItem::kStoragePool, "Pool A(127.0.0.1)");
  ASSERT_NE(poolA.Get(), nullptr);
  poolA->GetChildren(archives, 2);
  ASSERT_EQ(archives.size(), 2u);
  const SharedPtr<SnapinItem> webArchive = archives[0]->GetDisplayName() == "web@hv1.local" ? archives[0] : archives[1];
  const SharedPtr<SnapinItem> dbArchive = archives[0]->GetDisplayName() == "web@hv1.local" ? archives[1] : archives[0];
  ASSERT_EQ(webArchive->GetDisplayName(), "web@hv1.local");
  ASSERT_EQ(dbArchive->GetDisplayName(), "db@hv1.local");
  script.AnswerTaskDialog(Pressing(ui::id::kOk, &shown));
  EXPECT_TRUE(webArchive->OnCommand(33698));
  EXPECT_EQ(shown, "A job of this archive's machine is running. Try again when it has ended.");
  EXPECT_EQ(webArchive->GetFieldValue("SNAPIN_FIELD_ARCHIVES_HOST_NAME"), first_.Host().GetValueText());
  EXPECT_EQ(webArchive->GetFieldValue("SNAPIN_FIELD_ARCHIVES_SP_NAME"), "Pool A");

  // The idle machine starts, on the server, and its refreshed record offers stopping it.
  SharedPtr<SnapinItem> db;
  for (const SharedPtr<SnapinItem>& machine : machines) {
    if (machine->GetDisplayName() == "db") db = machine;
  }
  ASSERT_NE(db.Get(), nullptr);
  script.AnswerTaskDialog(Pressing(ui::id::kYes));
  EXPECT_TRUE(db->OnCommand(SnapinMachine::kStartCommand));
  machines.clear();
  ItemOf(SnapinItem::kHypervisor, "HV1")->GetChildren(machines, 2);
  for (const SharedPtr<SnapinItem>& machine : machines) {
    if (machine->GetDisplayName() != "db") continue;
    ui::Menu menu;
    ASSERT_TRUE(machine->FillContextMenu(menu, 0));
    EXPECT_TRUE(menu.GetSubMenu(0)->IsEnabledById(SnapinMachine::kStopCommand)) << "read again as running";
    EXPECT_FALSE(menu.GetSubMenu(0)->IsEnabledById(SnapinMachine::kStartCommand));
  }

  // The archive of the idle machine goes, on the server and from the model, though its row was
  // made before the machine's action read the pools anew.
  script.AnswerTaskDialog(Pressing(ui::id::kYes));
  EXPECT_TRUE(dbArchive->OnCommand(33760));
  EXPECT_EQ(first_.Inventory().find("db.vhd"), std::string::npos) << first_.Inventory();
  archives.clear();
  const SharedPtr<SnapinItem> pool = ItemOf(SnapinItem::kStoragePool, "Pool A(127.0.0.1)");
  ASSERT_NE(pool.Get(), nullptr);
  pool->GetChildren(archives, 2);
  EXPECT_EQ(archives.size(), 1u);

  // The second server disconnected: listed, without children, and its Hyper-V server gone from
  // the group; then removed: no longer listed, in the model nor in the tree.
  const SharedPtr<SnapinItem> second = ItemOf(SnapinItem::kBackupServer, second_.Host().GetValueText());
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_TRUE(second->OnCommand(SnapinBackupServer::kDisconnectCommand));
  EXPECT_EQ(Model(second_)->GetState(), BackupServer::kStateNotConnected);
  Tree().tree_control().ExpandAll(true);
  std::vector<std::string> rows = BackupRows();
  const auto rowOf = [&rows](const std::string& text) { return std::find(rows.begin(), rows.end(), text) != rows.end(); };
  EXPECT_TRUE(rowOf("2 3400 " + second_.Host().GetValueText()));
  EXPECT_FALSE(rowOf("2 4200 Pool B(127.0.0.1)"));
  script.AnswerTaskDialog(Pressing(ui::id::kYes));
  const SharedPtr<SnapinItem> disconnected = ItemOf(SnapinItem::kBackupServer, second_.Host().GetValueText());
  ASSERT_NE(disconnected.Get(), nullptr);
  EXPECT_TRUE(disconnected->OnCommand(SnapinBackupServer::kRemoveCommand));
  EXPECT_EQ(Model(second_).Get(), nullptr);
  rows = BackupRows();
  EXPECT_FALSE(rowOf("2 3400 " + second_.Host().GetValueText()));
  EXPECT_TRUE(rowOf("2 3400 " + first_.Host().GetValueText()));
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(BackupTreeWindow, ARefreshKeepsTheExpandedRowsAndTheSelection) {
  LVConsoleTreeCtrl& tree = Tree().tree_control();
  // Only the archives open below the backup root, its second pool selected.
  Select("Pool B(127.0.0.1)", SnapinItem::kStoragePool);
  ASSERT_EQ(Tree().GetSelectedItem()->GetDisplayName(), "Pool B(127.0.0.1)");
  for (int row = 0; row < tree.GetRowCount(); ++row) {
    auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
    if (record->kind() == SnapinItem::kEsxServerGroup || record->kind() == SnapinItem::kHyperVServerGroup ||
        record->kind() == SnapinItem::kBackupServersList) {
      tree.ExpandRow(row, false);
    }
  }
  const std::vector<std::string> before = BackupRows(true);
  ASSERT_EQ(before.size(), 8u) << "the root, the archives and their pools, the three folders";
  const SharedPtr<SnapinItem> root = tree.FindTopRecord(SnapinItem::kBackupRoot)->item();
  ASSERT_NE(root.Get(), nullptr);
  EXPECT_TRUE(root->OnCommand(32814));
  EXPECT_EQ(BackupRows(true), before) << "the same rows open, the same closed";
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetDisplayName(), "Pool B(127.0.0.1)");
  // The selections of the backup lookups: the ESX server of the first server in its group.
  Tree().SelectEsxServer(first_.Host(), HostID("", "10.0.0.7", "9090"));
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetKind(), SnapinItem::kEsxServer);
  EXPECT_EQ(Tree().GetSelectedItem()->GetParentKind(), SnapinItem::kEsxServerGroup);
  Tree().SelectBackupServer(second_.Host());
  EXPECT_TRUE(Tree().GetSelectedItem()->GetHostID().IsEqual(second_.Host()));
  Tree().SelectHyperVServer(second_.Host(), HostID("hv2.local", "", "0"));
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetDisplayName(), "HV2");
  // One server's rows rebuilt from its model alone: the first server, marked not connected,
  // loses its folders; the selection on the second server's row stays.
  Tree().SelectBackupServer(second_.Host());
  Model(first_)->SetState(BackupServer::kStateNotConnected);
  Tree().UpdateBackupServer(first_.Host());
  const std::vector<std::string> rows = BackupRows(true);
  const auto at = std::find(rows.begin(), rows.end(), "2 3400 " + first_.Host().GetValueText());
  ASSERT_NE(at, rows.end());
  ASSERT_NE(at + 1, rows.end());
  EXPECT_EQ(*(at + 1), "2 3400 " + second_.Host().GetValueText()) << "no children of the first server";
  EXPECT_TRUE(Tree().GetSelectedItem()->GetHostID().IsEqual(second_.Host()));
}

TEST_F(BackupTreeWindow, ThePhysicalMachinesAndXenServersPagesShowTheirPlaceholder) {
  for (const SharedPtr<SnapinItem>& item : {GetSnapinsStorage().CreatePhysicalMachinesItem(Model(first_)),
                                            GetSnapinsStorage().CreateXENServersItem(Model(first_))}) {
    IConsoleSnapInsViewController& details = *frame_->GetDetailsView();
    details.SelectItem(item, {}, true);
    const SharedPtr<IConsoleSnapInView> page = details.GetCurrentPage();
    ASSERT_NE(page.Get(), nullptr);
    const bool xen = item->GetKind() == SnapinItem::kXenServers;
    EXPECT_EQ(page->GetPageId(), xen ? XENGeneralPage::kPageId : PhysicalComputersPage::kPageId);
    EXPECT_EQ(page->GetPageTitle(), xen ? "Xen Servers" : TranslatePaneText("Stub"));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return page->GetPageWindow()->IsVisible(); }));
    EXPECT_EQ(page->GetPageWindow()->Children().size(), 0u) << "no control of its own";
    if (xen) {
      EXPECT_TRUE(static_cast<XENGeneralPage&>(*page).host().IsEqual(first_.Host()));
    }
    // The placeholder's text lies around (250, 200): something there is drawn darker than the page.
    bool drawn = false;
    for (int x = 220; x < 280 && !drawn; ++x) {
      for (int y = 200; y < 220 && !drawn; ++y) drawn = ui::testing::PixelAt(*page->GetPageWindow(), {x, y}).red < 128;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", xen ? "xen_servers_page" : "physical_machines_page")));
  }
}

}  // namespace

namespace {

// Names a server could send: markup, quotes and ampersands, the longest the fields hold, and
// many of everything.
std::string HostileInventory() {
  std::string inventory =
      "login\tadmin\tSecret1\n"
      "agent\t11\tonline\n"
      "hyperv\t11\t<Hyperlink>HV</Hyperlink> & \"x\"\thv1.local\n"
      "esx\t11\tESX1\t10.0.0.7\n";
  for (int i = 0; i < 150; ++i) inventory += "machine\thv1.local\tvm-" + std::to_string(i) + "\n";
  inventory += "machine\thv1.local\t" + std::string(200, 'M') + "\n";
  inventory += "pool\t21\tonline\t3\t<TextBlock Text='p'/> & <\tC:\\pools\\a\n";
  inventory += "pool\t22\tonline\t3\t" + std::string(120, 'P') + "\tC:\\pools\\b\n";
  for (int i = 0; i < 40; ++i) inventory += "pool\t" + std::to_string(100 + i) + "\tonline\t3\tpool " + std::to_string(i) + "\tC:\\p\n";
  for (int i = 0; i < 100; ++i) {
    inventory += "archive\t21\tvm-" + std::to_string(i) + "@hv1.local\tvm-" + std::to_string(i) + "@hv1.local\tC:\\pools\\a\\" +
                 std::to_string(i) + ".vhd\n";
  }
  return inventory;
}

class BackupTreeAttack : public BackupTreeWindow {
 protected:
  std::string FirstInventory() const override { return HostileInventory(); }
};

TEST_F(BackupTreeAttack, HostileAndHugeNamesShowAsTheyAreInManyRows) {
  const std::vector<std::string> rows = BackupRows();
  const auto has = [&rows](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("2 4200 <TextBlock Text='p'/> & <(127.0.0.1)"));
  EXPECT_TRUE(has("2 4200 " + std::string(120, 'P') + "(127.0.0.1)"));
  EXPECT_TRUE(has("2 4600 <Hyperlink>HV</Hyperlink> & \"x\"(127.0.0.1)"));
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("2 4200 ", 0) == 0; }), 44)
      << "every pool of both servers below the archives";
  // The host's machines in a list: every one, the longest name whole.
  const SharedPtr<SnapinItem> host = ItemOf(SnapinItem::kHypervisor, "<Hyperlink>HV</Hyperlink> & \"x\"");
  ASSERT_NE(host.Get(), nullptr);
  CVirtualHostsListView machines;
  ASSERT_TRUE(machines.Create(frame_.get(), 7, ui::Rect::FromSize(0, 0, 600, 300)));
  machines.SetItem(host);
  ASSERT_EQ(machines.GetItemCount(), 151);
  bool longest = false;
  for (int row = 0; row < machines.GetItemCount(); ++row) longest = longest || machines.GetItemText(row, 0) == std::string(200, 'M');
  EXPECT_TRUE(longest);
  // A pool of a hundred archives lists them all, and the tree draws the branch.
  const SharedPtr<SnapinItem> pool = ItemOf(SnapinItem::kStoragePool, "<TextBlock Text='p'/> & <(127.0.0.1)");
  ASSERT_NE(pool.Get(), nullptr);
  std::vector<SharedPtr<SnapinItem>> archives;
  pool->GetChildren(archives, 2);
  EXPECT_EQ(archives.size(), 100u);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "backup_tree_hostile")));
}

TEST_F(BackupTreeAttack, AServerKilledBeforeARefreshIsShownLostAndComesBackOnceRestarted) {
  ui::testing::ModalScript script;
  first_.process.Stop(SIGKILL);
  std::string shown;
  script.AnswerTaskDialog(Pressing(ui::id::kOk, &shown));
  EXPECT_TRUE(ItemOf(SnapinItem::kBackupRoot)->OnCommand(32814));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Model(first_)->GetState() == BackupServer::kStateNotConnected; }));
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return !shown.empty(); })) << "the lost server is told once";
  std::vector<std::string> rows = BackupRows();
  const auto has = [&rows](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("2 3400 " + first_.Host().GetValueText()));
  EXPECT_FALSE(has("2 4200 pool 0(127.0.0.1)")) << "a server not connected shows no pools";
  EXPECT_TRUE(has("2 4200 Pool B(127.0.0.1)")) << "the other server's stay";
  // Back on its port: the server's connect entry logs in again and its rows return.
  ASSERT_TRUE(first_.Start(HostileInventory()));
  const SharedPtr<SnapinItem> server = ItemOf(SnapinItem::kBackupServer, first_.Host().GetValueText());
  ASSERT_NE(server.Get(), nullptr);
  EXPECT_TRUE(server->OnCommand(SnapinBackupServer::kConnectCommand));
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected);
  rows = BackupRows();
  EXPECT_TRUE(has("2 4200 pool 0(127.0.0.1)"));
}

// A server stopped while its refresh waits behind the wait dialog, then killed there: the
// refresh's command ends with the connection the server's death closes, not at the command
// time-out (a minute), and the tree shows the server lost at once, told once, its pools gone.
TEST_F(BackupTreeAttack, AServerKilledWhileItsRefreshWaitsIsShownLostAtOnce) {
  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerTaskDialog(Pressing(ui::id::kOk, &shown));
  const SharedPtr<SnapinItem> server = ItemOf(SnapinItem::kBackupServer, first_.Host().GetValueText());
  ASSERT_NE(server.Get(), nullptr);
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  script.WatchWait([&](ui::Dialog&) { first_.process.Stop(SIGKILL); });
  const auto started = std::chrono::steady_clock::now();
  server->OnCommand(SnapinItem::kRefreshCommand);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return Model(first_)->GetState() == BackupServer::kStateNotConnected; }));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(20))
      << "the lost connection ended the wait, not the command time-out: "
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return !shown.empty(); })) << "the lost server is told once";
  const std::vector<std::string> rows = BackupRows();
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "2 4200 pool 0(127.0.0.1)"), rows.end())
      << "a server not connected shows no pools";
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("backup", "backup_tree_server_killed")));
}

TEST_F(BackupTreeAttack, AStoppedServersRefreshWaitsBehindTheWaitDialogWithTheWindowServed) {
  ui::testing::ModalScript script{[](const std::string&) {}};
  const SharedPtr<SnapinItem> server = ItemOf(SnapinItem::kBackupServer, first_.Host().GetValueText());
  ASSERT_NE(server.Get(), nullptr);
  ASSERT_TRUE(test_support::FreezeChild(first_.process.pid()));
  bool served = false;
  script.WatchWait([&](ui::Dialog&) {
    // The window thread runs what other threads hand it while the server keeps silent.
    ui::PostToUiThread([&] { served = true; });
    ui::ProcessPendingMessages();
    test_support::ThawChild(first_.process.pid());
  });
  EXPECT_TRUE(server->OnCommand(SnapinItem::kRefreshCommand));
  EXPECT_GE(script.waits_shown().size(), 1u) << "the refresh waited behind the wait dialog";
  EXPECT_TRUE(served);
  EXPECT_EQ(Model(first_)->GetState(), BackupServer::kStateConnected) << "the server answered once it went on";
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

}  // namespace
