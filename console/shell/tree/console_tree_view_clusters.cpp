// The clusters branch of the tree: the clusters folder's row, its rebuilds and the selection of a
// clustered storage.

#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/storage_descriptor.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/tree/snapin_item.h"
#include "console/tree/snapins_storage.h"

namespace {

// The record below `record` (itself included) of a clustered storage of `cluster` whose node on
// `server` is the device `deviceName`; null when there is none.
LVConsoleTreeCtrlRecord* FindClusterDeviceRecord(LVConsoleTreeCtrlRecord* record, const std::string& cluster,
                                                 const HostID& server, const std::string& deviceName) {
  const SharedPtr<SnapinItem>& item = record->item();
  if (item.Get() != nullptr && item->GetKind() == SnapinItem::kClusterDevice && item->GetCluster().Get() != nullptr &&
      item->GetCluster()->GetName() == cluster && item->GetStorageDescriptor().Get() != nullptr &&
      item->GetStorageDescriptor()->IsNodeDevice(server, deviceName)) {
    return record;
  }
  for (const std::unique_ptr<ui::ReportRecord>& child : record->children()) {
    auto* below = static_cast<LVConsoleTreeCtrlRecord*>(child.get());
    if (LVConsoleTreeCtrlRecord* found = FindClusterDeviceRecord(below, cluster, server, deviceName)) return found;
  }
  return nullptr;
}

}  // namespace

TreeDataItem ConsoleTreeView::EnsureClustersRoot() {
  LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kClustersRoot);
  if (root == nullptr && !GetClustersStorage().GetClusters()->empty()) {
    const SharedPtr<SnapinItem> clusters = GetSnapinsStorage().CreateClustersItem();
    return InsertItem(nullptr, clusters->GetKind(), clusters);
  }
  return DataItemOf(root);
}

void ConsoleTreeView::UpdateClusters() {
  const TreeDataItem root = EnsureClustersRoot();
  if (!root->HasRecord()) return;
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
  LVConsoleTreeCtrlRecord* record = FindClusterDeviceRecord(root, cluster->GetName(), server, deviceName);
  if (record == nullptr) return;
  ExpandParentsOf(*record);
  FocusRecord(record);
}
