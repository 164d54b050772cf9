// The clusters branch of the tree: the clusters folder's row, its rebuilds and the selection of a
// clustered storage.

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"

namespace {

// The first record below `record` (itself included), depth first, whose item `matches`; null
// when there is none.
template <class Match>
LVConsoleTreeCtrlRecord* FindRecordBelow(LVConsoleTreeCtrlRecord* record, const Match& matches) {
  if (record == nullptr) return nullptr;
  if (record->item().Get() != nullptr && matches(*record->item())) return record;
  for (const std::unique_ptr<ui::ReportRecord>& child : record->children()) {
    if (LVConsoleTreeCtrlRecord* found = FindRecordBelow(static_cast<LVConsoleTreeCtrlRecord*>(child.get()), matches)) {
      return found;
    }
  }
  return nullptr;
}

bool IsOfCluster(const SnapinItem& item, int kind, const std::string& cluster) {
  return item.GetKind() == kind && item.GetCluster().Get() != nullptr && item.GetCluster()->GetName() == cluster;
}

// The record of `server` in the servers folder of the cluster named `cluster`; null for none.
LVConsoleTreeCtrlRecord* FindClusterServerRecord(LVConsoleTreeCtrlRecord* root, const std::string& cluster,
                                                 const HostID& server) {
  LVConsoleTreeCtrlRecord* servers = FindRecordBelow(
      root, [&](const SnapinItem& item) { return IsOfCluster(item, SnapinItem::kClusterServersList, cluster); });
  return FindRecordBelow(servers, [&](const SnapinItem& item) {
    return item.GetKind() == SnapinItem::kServer && item.GetConnection().Get() != nullptr &&
           item.GetConnection()->GetHostID().IsEqual(server);
  });
}

}  // namespace

TreeDataItem ConsoleTreeView::EnsureClustersRoot() {
  if (LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kClustersRoot)) return DataItemOf(root);
  // The folder is there with no cluster too: its page is where the first cluster is made. It
  // follows the servers' root, which the tree's first row stays.
  EnsureConnectionsRoot();
  const SharedPtr<SnapinItem> clusters = GetSnapinsStorage().CreateClustersItem();
  return InsertItem(nullptr, clusters->GetKind(), clusters);
}

void ConsoleTreeView::UpdateClusters() {
  const TreeDataItem root = EnsureClustersRoot();
  if (!root->HasRecord()) return;
  // An empty folder that shows no cluster has nothing to rebuild: the selection elsewhere in the
  // tree is left alone.
  if (GetClustersStorage().GetClusters()->empty() && root->record->children().empty()) return;
  SelectionContext context;
  GetSelectionContext(context);
  RebuildKeepingView(root, context, false);
}

void ConsoleTreeView::SelectClustersContainer() {
  UpdateClusters();
  FocusRecord(tree_->FindTopRecord(SnapinItem::kClustersRoot));
}

void ConsoleTreeView::SelectClusterDevice(const SharedPtr<Cluster>& cluster, const HostID& server,
                                          const std::string& deviceName) {
  LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kClustersRoot);
  if (cluster.Get() == nullptr || root == nullptr) return;
  LVConsoleTreeCtrlRecord* record = FindRecordBelow(root, [&](const SnapinItem& item) {
    return IsOfCluster(item, SnapinItem::kClusterDevice, cluster->GetName()) &&
           item.GetStorageDescriptor().Get() != nullptr && item.GetStorageDescriptor()->IsNodeDevice(server, deviceName);
  });
  FocusClusterRecord(record);
}

void ConsoleTreeView::SelectClusterServer(const SharedPtr<Cluster>& cluster, const HostID& server) {
  LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kClustersRoot);
  if (cluster.Get() == nullptr || root == nullptr) return;
  FocusClusterRecord(FindClusterServerRecord(root, cluster->GetName(), server));
}

void ConsoleTreeView::SelectClusterTarget(const SharedPtr<Cluster>& cluster, const HostID& server,
                                          const std::string& targetName) {
  LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kClustersRoot);
  if (cluster.Get() == nullptr || root == nullptr) return;
  LVConsoleTreeCtrlRecord* host = FindClusterServerRecord(root, cluster->GetName(), server);
  if (host == nullptr) return;
  ExpandParentsOf(*host);
  FocusClusterRecord(FindRecordBelow(host, [&](const SnapinItem& item) {
    return item.GetKind() == SnapinItem::kTarget && item.GetTarget().Get() != nullptr &&
           item.GetTarget()->IsNamed(targetName);
  }));
}

void ConsoleTreeView::FocusClusterRecord(LVConsoleTreeCtrlRecord* record) {
  if (record == nullptr) return;
  ExpandParentsOf(*record);
  FocusRecord(record);
}
