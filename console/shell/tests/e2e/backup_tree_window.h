/*
 * Runs two backup server processes on loopback, each fed a tab-separated inventory through its
 * data folder, and shows what they hold in the main window's tree. SetUp loads the client binding,
 * starts the servers, adds each to the shared storage and logs it in, then refreshes the jobs and
 * the tree. Tests get from a process to its model by host and port, and read the tree back as text
 * rows or items. The storage, installation settings and front controller are global, so TearDown
 * empties or restores them for the next test.
 */
#pragma once

// The main window with the backup product on, its console plug-in (module 5100) loaded and two
// local backup servers on loopback logged in through the backup console: the fixture of the
// backup branch's and the backup pages' end-to-end tests.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace backup_window_testing {

// Agent 11 with a Hyper-V host of two machines and an ESX host of one, a pool with the archives
// of both Hyper-V machines, and a backup of "web" running.
constexpr char kFirstInventory[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "esx\t11\tESX1\t10.0.0.7\n"
    "machine\thv1.local\tweb\n"
    "machine\thv1.local\tdb\t3\n"
    "machine\t10.0.0.7\tvm-esx\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "archive\t21\tweb@hv1.local\tweb@hv1.local\tC:\\pools\\a\\web.vhd\n"
    "archive\t21\tdb@hv1.local\tdb@hv1.local\tC:\\pools\\a\\db.vhd\n"
    "job\t11\t5\t1\tweb\n";
// Agent 31 with one Hyper-V host and two pools.
constexpr char kSecondInventory[] =
    "login\tadmin\tSecret2\n"
    "agent\t31\tonline\n"
    "hyperv\t31\tHV2\thv2.local\n"
    "machine\thv2.local\tmail\n"
    "pool\t41\tonline\t3\tPool B\tC:\\pools\\b\n"
    "pool\t42\tonline\t3\tPool C\tC:\\pools\\c\n"
    "archive\t42\tmail@hv2.local\tmail@hv2.local\tC:\\pools\\c\\mail.vhd\n";

// One local backup server on an ephemeral loopback port.
struct LocalBackupServer {
  // Declared before the process, so the folder is destroyed after it.
  test_support::TemporaryFolder data;
  test_support::ChildProcess process;
  // 0 until the first successful Start; Host() names a reachable server only after that.
  int port = 0;

  ::testing::AssertionResult Start(const std::string& inventory) {
    // The temporary stream closes at the end of this statement, so the inventory is fully written
    // before the server starts. A later Start replaces the earlier contents.
    std::ofstream(data.path() + "/inventory", std::ios::trunc) << inventory;
    std::string error;
    // The first start asks for port 0 and lets the system choose. A restart passes the port
    // already learned, so Host() still matches the server in the storage.
    if (!process.Start(LUMIVANE_BINARY_DIR "/bin/lumivane-backup-server",
                       {"--data", data.path(), "--listen", "127.0.0.1", "--port", port == 0 ? "0" : std::to_string(port)},
                       &error)) {
      return ::testing::AssertionFailure() << error;
    }
    const std::optional<std::string> ready = process.WaitForLine("ready port=", 10000);
    if (!ready) return ::testing::AssertionFailure() << process.output();
    // "ready port=40123" loses its 11-character prefix and gives 40123.
    port = std::stoi(ready->substr(std::strlen("ready port=")));
    return ::testing::AssertionSuccess();
  }
  // Reads the file anew on each call; a file that cannot be opened gives an empty string.
  std::string Inventory() const {
    std::ifstream file(data.path() + "/inventory");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  HostID Host() const { return HostID("", "127.0.0.1", std::to_string(port)); }
};

class BackupTreeWindow : public MainWindowOverNode {
 protected:
  static void SetUpTestSuite() {
    MainWindowOverNode::SetUpTestSuite();
    GetBreviskCommandManager();
    SetEsxHostResolver(EsxHostResolver{
        [](std::string_view address) { return std::string(address == "10.0.0.7" ? "esx1.test" : ""); },
        [](std::string_view) { return std::string(); }});
  }
  void SetUp() override {
    // The product has to be on before the base class makes the window, which takes the backup
    // client's messages only in that state.
    ReplaceInstallationSettings(InstallationSettings::Parse("BackupProduct=yes\n"));
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    GetPluginsManager().LoadPluginsFromFolder(BACKUP_PLUGINS_DIR);
    ASSERT_TRUE(binding_.LoadOstwainLibrary(LUMIVANE_BINARY_DIR "/lib/ostwain.so"));
    ASSERT_TRUE(first_.Start(FirstInventory()));
    ASSERT_TRUE(second_.Start(kSecondInventory));
    BackupConsoleHooks hooks;
    hooks.askLogin = [this](const BackupServer& server) -> std::optional<BackupLogin> {
      return BackupLogin{"admin", server.GetHostID().IsEqual(first_.Host()) ? "Secret1" : "Secret2", false};
    };
    console_ = InstallBackupConsole(controller_, hooks);
    for (const LocalBackupServer* local : {&first_, &second_}) {
      const SharedPtr<BackupServer> server(new BackupServer(local->Host()));
      ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
      ASSERT_TRUE(console_->LoginToBackupServer(server, false));
    }
    // The jobs, as the job manager's round reads them.
    console_->RefreshJobs();
    // Comes after the logins and the jobs, so that the tree is built from what they brought in.
    Tree().RefreshTree();
    Tree().tree_control().ExpandAll(true);
  }
  // Also runs when an assertion in SetUp failed, so the console may be null and either server may
  // never have started.
  void TearDown() override {
    controller_.GetBackupActions().SetOperations({});
    console_.reset();
    // Goes backwards because a removal shortens the list: with two servers it removes index 1,
    // then 0. Servers added by a test go too.
    for (int i = GetBackupServersStorage().GetCount() - 1; i >= 0; --i) {
      GetBackupServersStorage().RemoveServer(GetBackupServersStorage().GetServer(i)->GetHostID());
    }
    binding_.UnloadOstwainLibrary();
    for (LocalBackupServer* local : {&first_, &second_}) {
      if (!local->process.IsRunning()) continue;
      // A server a failed row left stopped ends too.
      test_support::ThawChild(local->process.pid());
      // A suspended process acts on SIGTERM only once it is resumed, hence the thaw first.
      local->process.Stop(SIGTERM);
    }
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
    ReplaceInstallationSettings(settings_);
  }

  // An override must keep the login admin with Secret1, which the login hook answers for this
  // server.
  virtual std::string FirstInventory() const { return kFirstInventory; }
  SharedPtr<BackupServer> Model(const LocalBackupServer& local) const {
    return GetBackupServersStorage().FindServer(local.Host());
  }
  // The rows of the tree below the backup root, each "depth kind caption"; every row expanded
  // first unless `asShown`.
  std::vector<std::string> BackupRows(bool asShown = false) {
    std::vector<std::string> rows;
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    // The expansion stays in place, so a later call with `asShown` sees the expanded tree.
    if (!asShown) tree.ExpandAll(true);
    bool inside = false;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const ui::ReportRow* shown = tree.GetRow(row);
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(shown->record);
      // Rows come as one flat list, so the branch runs from the backup root, itself included, to
      // the next servers or clusters root.
      if (record->kind() == SnapinItem::kBackupRoot) inside = true;
      if (record->kind() == SnapinItem::kServersRoot || record->kind() == SnapinItem::kClustersRoot) inside = false;
      if (!inside) continue;
      // Counts every ancestor, not just those below the backup root: a record with two ancestors
      // starts with "2".
      int depth = 0;
      for (const ui::ReportRecord* parent = record->parent(); parent != nullptr; parent = parent->parent()) ++depth;
      rows.push_back(std::to_string(depth) + " " + std::to_string(record->kind()) + " " + record->caption());
    }
    return rows;
  }
  // The item of the first row of `kind` whose caption is `caption` (any caption when empty).
  SharedPtr<SnapinItem> ItemOf(int kind, const std::string& caption = {}) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    // Expands the whole tree as a side effect, so that items under collapsed rows are found as
    // well.
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->kind() == kind && (caption.empty() || record->caption() == caption)) return record->item();
    }
    // No match gives a null pointer, which callers must check.
    return {};
  }

  // Taken when the fixture is constructed, before SetUp replaces the settings, so TearDown can put
  // the originals back.
  const InstallationSettings settings_ = GetInstallationSettings();
  // Must stay above the binding, which is constructed with it; members are destroyed in reverse
  // order, so the lock goes after the binding.
  CriticalSection callbackLock_;
  LVOstwain binding_{callbackLock_};
  LocalBackupServer first_;
  LocalBackupServer second_;
  std::shared_ptr<BackupConsole> console_;
};

}  // namespace backup_window_testing
