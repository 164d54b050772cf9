// The main window under the offscreen platform over a live mirror: two storage nodes of
// tests/support MirrorNodes (short fault times), each loading the mirror plug-in, the console
// logged in to both, node 2 a second connected server, and the pair held as the cluster "pair",
// the window reopened so that start-up builds the tree over both servers and the cluster. The
// clustered storage goes by node 1's target name (the nodes' targets have no alias).
#pragma once

#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "console/controller/cluster_wizards.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/pages/storage/cluster_general_page.h"
#include "console/pages/storage/clustered_storage_page.h"
#include "console/pages/storage/clustered_storage_partners_page.h"
#include "console/pages/storage/clusters_general_page.h"
#include "console/pages/storage/device_general_page.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_target.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/report_record.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace {

using test_support::MirrorNodes;
using test_support::StorageNodes;

inline HostID MirrorHost(size_t n) {
  return HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort));
}

// The control password `node` keeps in its data folder.
inline std::string ControlPasswordOf(const test_support::StorageNode& node) {
  std::ifstream file(node.data_folder + "/control_password");
  std::string password;
  std::getline(file, password);
  return password;
}

// Node `n` as the console's second server, logged in already (LogInAsRoot), connected in the
// general group with its targets and devices read; `persistent` as an administrator's Add Server
// saves it.
inline SharedPtr<Connection> ConnectSecondServer(ConsoleFrontController& controller, size_t n, bool persistent) {
  if (!GetConnectionsStorage().AddConnection(MirrorHost(n), {}, "root", {}, persistent)) return {};
  GetConnectionsStorage().SetConnectionState(MirrorHost(n), 0, "", "");
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(MirrorHost(n));
  GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
  return controller.RefreshTargetsAndDevices(MirrorHost(n)) ? connection : SharedPtr<Connection>();
}

// The console's login to node `n` of `nodes` as root.
inline ::testing::AssertionResult LogInAsRoot(test_support::StorageNodes& nodes, size_t n) {
  CLVResponse reply;
  if (LumivaneFacade::Login(MirrorHost(n), &reply, "root", ControlPasswordOf(nodes.node(n))) != 0 || !reply.IsOK()) {
    return ::testing::AssertionFailure() << "no login to node " << n << ": " << reply.GetDescription();
  }
  return ::testing::AssertionSuccess();
}

class MirrorClusterWindow : public MainWindowOverNode {
 protected:
  // Node 1 is the fixture's server; node 2 joins it in SetUp.
  ::testing::AssertionResult StartNode() override {
    mirror_ = std::make_unique<MirrorNodes>(2, MirrorNodes::FaultTimes::kShort);
    std::string error;
    if (!mirror_->Start(&error) || !mirror_->Create(16, &error) ||
        !mirror_->Synchronize(MirrorNodes::kClear, std::chrono::seconds(60), &error)) {
      return ::testing::AssertionFailure() << error << Logs();
    }
    for (size_t n = 1; n <= 2; ++n) {
      if (::testing::AssertionResult loggedIn = LogInAsRoot(mirror_->nodes(), n); !loggedIn) return loggedIn;
    }
    host_ = MirrorHost(1);
    return ::testing::AssertionSuccess();
  }
  void SetUp() override {
    MainWindowOverNode::SetUp();
    if (HasFatalFailure()) return;
    SetFrontController(&controller_);
    controller_.SetClusterWizards(&wizards_);
    second_ = ConnectSecondServer(controller_, 2, false);
    ASSERT_NE(second_.Get(), nullptr);
    cluster_.Reset(new Cluster("pair"));
    cluster_->AddNode(connection_);
    cluster_->AddNode(second_);
    ASSERT_TRUE(GetClustersStorage().AddCluster(cluster_));
    // The window as start-up makes it over both servers and the cluster.
    CloseWindow();
    ASSERT_TRUE(OpenWindow());
    ASSERT_NE(connection_->FindTarget(MirrorNodes::TargetOf(1)).Get(), nullptr);
    // The nodes' targets have no alias: the storage goes by node 1's target name.
    ASSERT_EQ(connection_->FindTarget(MirrorNodes::TargetOf(1))->GetAlias(), "");
    alias_ = MirrorNodes::TargetOf(1);
  }
  void TearDown() override {
    for (const SharedPtr<Cluster>& cluster : std::vector<SharedPtr<Cluster>>(*GetClustersStorage().GetClusters())) {
      GetClustersStorage().RemoveCluster(cluster);
    }
    controller_.SetClusterWizards(nullptr);
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(MirrorHost(2));
    MainWindowOverNode::TearDown();
    mirror_.reset();
  }

  std::string Password(size_t n) { return ControlPasswordOf(mirror_->nodes().node(n)); }
  std::string Logs() {
    std::string logs;
    for (size_t n = 1; mirror_ != nullptr && n <= mirror_->count(); ++n) {
      logs += "\nnode " + std::to_string(n) + ":\n" + mirror_->LogTail(n, 4000);
    }
    return logs;
  }
  SharedPtr<SnapinItem> Selected() { return Tree().GetSelectedItem(); }
  // The kinds of the rows above the selected one, nearest first.
  std::vector<int> SelectedAncestors() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    const ui::ReportRow* row = tree.GetRow(tree.GetFocusedRow());
    std::vector<int> kinds;
    for (ui::ReportRecord* parent = row != nullptr ? row->record->parent() : nullptr; parent != nullptr;
         parent = parent->parent()) {
      kinds.push_back(static_cast<LVConsoleTreeCtrlRecord*>(parent)->kind());
    }
    return kinds;
  }
  template <class Page>
  Page* Current() {
    return dynamic_cast<Page*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  }
  // The clustered storage's row, then the page of `pageId` of its two.
  template <class Page>
  Page* StoragePage(int pageId) {
    Select(alias_, SnapinItem::kClusterDevice);
    return dynamic_cast<Page*>(frame_->GetDetailsView()->SelectPage(pageId).Get());
  }
  // A press in the middle of a report cell or column header.
  static void ClickIn(ui::Window& window, const ui::Rect& rect, int dx = -1) {
    ui::testing::Click(window, {dx < 0 ? (rect.left + rect.right) / 2 : rect.left + dx, (rect.top + rect.bottom) / 2});
  }

  std::unique_ptr<MirrorNodes> mirror_;
  SharedPtr<Connection> second_;
  SharedPtr<Cluster> cluster_;
  std::string alias_;
  ClusterWizards wizards_;
  ui::testing::ModalScript script_;
};

}  // namespace
