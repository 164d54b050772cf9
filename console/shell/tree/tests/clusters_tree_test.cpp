// The clusters branch in the navigation tree over two servers of one cluster, whose targets and
// devices (a mirrored device on each, naming the other as its partner) come from two scripted
// control-protocol peers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/scripted_server.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "control_client/command_transform.h"
#include "platform/ui/testing/screenshot.h"

namespace tree_testing {
namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

// Two peers with one target and one device each, joined in a cluster whose nodes are added in the
// order east, west; the expected rows depend on that order. The storages are filled when SetUp
// ends, and the test itself calls OnInitialUpdate.
class ClustersTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    CLVConnectTransformTo::LoadTable();
    // The mirror plug-in's type, whose module id text names the plug-in.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    // Both peers are started and given their replies before a connection is refreshed, because the
    // refresh asks them for targets and devices.
    ASSERT_TRUE(east_.Start());
    ASSERT_TRUE(west_.Start());
    Serve(east_, "iqn.2026-12.local.lumivane:mirror-east", "east copy", "iqn.2026-12.local.lumivane:mirror-west");
    Serve(west_, "iqn.2026-12.local.lumivane:mirror-west", "west copy", "iqn.2026-12.local.lumivane:mirror-east");
    cluster_.Reset(new Cluster("east-west"));
    for (ScriptedServer* server : {&east_, &west_}) {
      ASSERT_TRUE(GetConnectionsStorage().AddConnection(server->host, {}, "root", {}, false));
      GetConnectionsStorage().SetConnectionState(server->host, 0, "", "");
      const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server->host);
      GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
      ASSERT_TRUE(controller_.RefreshTargetsAndDevices(server->host));
      cluster_->AddNode(connection);
    }
    ASSERT_TRUE(GetClustersStorage().AddCluster(cluster_));
  }
  // The cluster goes before the connections it refers to, and the base fixture last. A test that
  // ran to its end has already removed the cluster, so RemoveCluster is then called for one no
  // longer stored.
  void TearDown() override {
    GetClustersStorage().RemoveCluster(cluster_);
    for (ScriptedServer* server : {&east_, &west_}) GetConnectionsStorage().RemoveConnection(server->host);
    LumivaneFacade::Shutdown();
    TreeTest::TearDown();
  }
  // The server's one target and its mirrored device, whose partner serves `partnerTarget`.
  static void Serve(ScriptedServer& server, const std::string& target, const std::string& alias,
                    const std::string& partnerTarget) {
    server.peer.Reply(Match::kPrefix, "list -what:\"targets\"",
                      ControlReply::Ok().Field("TargetName", target).Field("TargetAlias", alias).Field("TargetId", target)
                          .Field("TargetDevices", "HAImage1"));
    // Both servers give the device the same name and id; only the target names differ. The
    // device's own target and its partner's target cross over between the two servers' replies,
    // which describes the pair as one mirror.
    server.peer.Reply(Match::kPrefix, "list -what:\"devices\"",
                      ControlReply::Ok().Field("DeviceName", "HAImage1").Field("DeviceType", "Duplane")
                          .Field("DeviceId", "ha1").Field("TargetName", target).Field("state", "0")
                          .Field("ha_partner_nodes_count", "1").Field("ha_partner_node1_target_name", partnerTarget));
  }
  // The rows below the clusters folder, "depth caption", and the kind each server row was made under.
  std::vector<std::string> ClusterRows() {
    std::vector<std::string> rows;
    bool inClusters = false;
    LVConsoleTreeCtrl& tree = view_.tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const auto* record = static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      // A row at depth 0 decides for the rows after it, up to the next such row: the servers root
      // switches the flag off, Clusters switches it on.
      if (tree.GetRow(row)->depth == 0) inClusters = record->kind() == SnapinItem::kClustersRoot;
      if (!inClusters) continue;
      std::string line = std::to_string(tree.GetRow(row)->depth).append(" ").append(record->caption());
      if (record->kind() == SnapinItem::kServer) line.append(" under ").append(std::to_string(record->item()->GetParentKind()));
      rows.push_back(line);
    }
    return rows;
  }
  // The first shown row of `kind`, or null.
  LVConsoleTreeCtrlRecord* RowOfKind(int kind) {
    // Goes through the shown rows of the whole tree, so a row below a collapsed parent is missed;
    // the test expands everything first.
    LVConsoleTreeCtrl& tree = view_.tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      if (record->kind() == kind) return record;
    }
    return nullptr;
  }
  std::string Caption(const ScriptedServer& server) const {
    return GetConnectionsStorage().FindConnection(server.host)->GetHostID().GetValueText();
  }

  ScriptedServer east_;
  ScriptedServer west_;
  ConsoleFrontController controller_;
  SharedPtr<Cluster> cluster_;
};

// Goes from the full rows to the storage selected by its row, then to a selection through a node's
// device, and last to the removal. The mirrored devices appear once under each server's target but
// as a single clustered storage, listed with the first server's alias.
TEST_F(ClustersTreeTest, TheClusterShowsItsServersInNodeOrderAndItsStorageAndGoesWithTheCluster) {
  view_.OnInitialUpdate();
  ExpandAll();
  // Each server with its target and the target's device, as below the servers root.
  EXPECT_EQ(ClusterRows(), (std::vector<std::string>{
                               "0 Clusters",
                               "1 east-west",
                               "2 Servers",
                               "3 " + Caption(east_) + " under 7800",
                               "4 east copy",
                               "5 HAImage1",
                               "3 " + Caption(west_) + " under 7800",
                               "4 west copy",
                               "5 HAImage1",
                               "2 Clustered Storages",
                               "3 east copy",
                           }));
  LVConsoleTreeCtrlRecord* storage = RowOfKind(SnapinItem::kClusterDevice);
  ASSERT_NE(storage, nullptr);
  view_.tree_control().SetFocusedRow(view_.tree_control().FindRow(storage));
  ASSERT_EQ(view_.GetSelectedItem()->GetKind(), SnapinItem::kClusterDevice);
  EXPECT_EQ(view_.GetSelectedItem()->GetStorageDescriptor()->GetNodeCount(), 2u) << "the partner on the other server";
  EXPECT_TRUE(ui::testing::SaveScreenshot(frame_, ui::testing::ScreenshotPath("tree", "clusters")));

  // The controller's selection of a clustered storage by a node's device.
  Select("Clusters");
  // The selection was moved to the folder first, so the checks below cannot pass on the storage
  // row chosen earlier. The west server's device is named although the row carries the east alias:
  // the second node's device leads to the shared row as well.
  view_.SelectClusterDevice(cluster_, west_.host, "HAImage1");
  ASSERT_NE(view_.GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(view_.GetSelectedItem()->GetKind(), SnapinItem::kClusterDevice);

  // A removed cluster's rows go with it; the folder stays.
  std::vector<SharedPtr<SnapinItem>> shown;
  // The items are held by shared pointers taken before the removal, so they can still be asked
  // afterwards, when their rows may be gone.
  for (int kind : {SnapinItem::kCluster, SnapinItem::kClusterServersList, SnapinItem::kClusterDevicesList,
                   SnapinItem::kClusterDevice}) {
    ASSERT_NE(RowOfKind(kind), nullptr) << kind;
    shown.push_back(RowOfKind(kind)->item());
  }
  GetClustersStorage().RemoveCluster(cluster_);
  // The items have to report the loss at once, before the tree is refreshed to drop their rows.
  for (const SharedPtr<SnapinItem>& item : shown) EXPECT_FALSE(item->IsExist()) << item->GetDisplayName();
  view_.RefreshTree();
  // Expanded again so that a row left over below the folder would be seen.
  ExpandAll();
  EXPECT_EQ(ClusterRows(), std::vector<std::string>{"0 Clusters"});
}

}  // namespace
}  // namespace tree_testing
