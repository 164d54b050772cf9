/*
 * Builds the rows of the clusters branch and routes their commands. GetChildren has the snapins
 * storage make the items, handing the cluster down to the next level. OnCommand is the entry for
 * commands: it checks the front controller, does the refresh itself and leaves the rest to the
 * RunCommand of the kind. The RunCommand overrides and their helpers use the controller unchecked,
 * so they must be reached through OnCommand.
 */
#include "console/tree/snapin_clusters.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "platform/ui/menu/menu.h"

namespace {

constexpr int kTreeMode = 1;

}  // namespace

SnapinClusterBranch::SnapinClusterBranch(const Look& look, const SharedPtr<Cluster>& cluster) : SnapinLookItem(look) {
  SetCluster(cluster);
}

void SnapinClusterBranch::Localize(int) {
  // A caption key wins over the cluster's name. With neither, the name stays as it was.
  if (look().captionKey != nullptr) {
    SnapinLookItem::Localize(0);
  } else if (GetCluster().Get() != nullptr) {
    SetName(GetCluster()->GetName());
  }
}

bool SnapinClusterBranch::IsEqual(const SharedPtr<SnapinItem>& other) const {
  // Names are compared, not pointers, so a row still matches after its Cluster object was replaced
  // by one of the same name. An item without a cluster equals nothing, itself included.
  return IsSameKind(other) && GetCluster().Get() != nullptr && other->GetCluster().Get() != nullptr &&
         other->GetCluster()->GetName() == GetCluster()->GetName();
}

bool SnapinClusterBranch::IsExist() const { return GetClustersStorage().ContainsCluster(GetCluster()); }

void SnapinClusterBranch::AdjustMenu(ui::Menu& popup) const { GrayClusteredStorageBelowTwoNodes(popup); }

void SnapinClusterBranch::GrayClusteredStorageBelowTwoNodes(ui::Menu& popup) const {
  // A clustered storage is mirrored across two nodes at least.
  if (GetCluster().Get() == nullptr || GetCluster()->GetNodeCount() < 2) {
    // With two nodes or more the entry is left as the menu had it; a missing cluster counts as too
    // few nodes.
    popup.EnableById(static_cast<int>(kAddClusteredStorageCommand), false);
  }
}

bool SnapinClusterBranch::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return true;
  if (commandId == kRefreshCommand) {
    controller->RefreshAllHosts();
    // The rebuild comes second because the new rows are to be made from the refreshed model.
    // Without a tree view only the servers are refreshed.
    if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) tree->RebuildTree();
  } else {
    RunCommand(commandId);
  }
  return true;
}

void SnapinClusterBranch::AddHost() {
  HostID added;
  GetFrontController()->RunAddServerToClusterWizard(added, GetCluster(), {});
}

void SnapinClusterBranch::AddClusteredStorage() { GetFrontController()->RunCreateClusteredStorageWizard(GetCluster(), {}); }

SnapinClusters::SnapinClusters() : SnapinClusterBranch({kClustersRoot, 188, 34101, 33979, "IDS_TRV_CLUSTERS"}, {}) {}

int SnapinClusters::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  const SharedPtr<ClustersStorage::Clusters> clusters = GetClustersStorage().GetClusters();
  for (const SharedPtr<Cluster>& cluster : *clusters) {
    children.push_back(GetSnapinsStorage().CreateClusterItem(cluster));
  }
  return static_cast<int>(children.size());
}

void SnapinClusters::RunCommand(unsigned commandId) {
  if (commandId == kAddClusterCommand) GetFrontController()->CreateCluster();
}

SnapinCluster::SnapinCluster(const SharedPtr<Cluster>& cluster)
    : SnapinClusterBranch({kCluster, 34100, 33990, 33980, nullptr}, cluster) {}

int SnapinCluster::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode == kTreeMode) {
    children.push_back(GetSnapinsStorage().CreateClusterServersItem(GetCluster()));
    children.push_back(GetSnapinsStorage().CreateClusterDevicesItem(GetCluster()));
  }
  return static_cast<int>(children.size());
}

void SnapinCluster::AdjustMenu(ui::Menu& popup) const {
  // This override replaces the base rule, so it applies that rule itself before adding its own.
  // Two disconnected nodes gray only the add-server entry, while a single connected node grays
  // only the clustered storage entry.
  GrayClusteredStorageBelowTwoNodes(popup);
  if (GetCluster().Get() != nullptr && !GetCluster()->IsAnyNodeConnected()) {
    popup.EnableById(static_cast<int>(kAddHostCommand), false);
  }
}

void SnapinCluster::RunCommand(unsigned commandId) {
  switch (commandId) {
    case kAddHostCommand: AddHost(); break;
    case kAddClusteredStorageCommand: AddClusteredStorage(); break;
    case kRemoveClusterCommand: GetFrontController()->RemoveCluster(GetCluster()); break;
    default: break;
  }
}

SnapinClusterServers::SnapinClusterServers(const SharedPtr<Cluster>& cluster)
    : SnapinClusterBranch({kClusterServersList, 34100, 33990, 31889, "IDS_TRV_CLUSTER_SERVERS"}, cluster) {}

int SnapinClusterServers::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode == kTreeMode && GetCluster().Get() != nullptr) {
    for (unsigned node = 0; node < GetCluster()->GetNodeCount(); ++node) {
      // The kind and the cluster passed along tell a server row made here from one made under the
      // servers root or a server group.
      children.push_back(GetSnapinsStorage().CreateHostItem(GetCluster()->GetNode(node), kClusterServersList, GetCluster()));
    }
  }
  return static_cast<int>(children.size());
}

void SnapinClusterServers::RunCommand(unsigned commandId) {
  if (commandId == kAddHostCommand) AddHost();
  if (commandId == kAddClusteredStorageCommand) AddClusteredStorage();
}

SnapinClusterDevices::SnapinClusterDevices(const SharedPtr<Cluster>& cluster)
    : SnapinClusterBranch({kClusterDevicesList, 34120, 34118, 31890, "IDS_TRV_CLUSTER_DEVICES"}, cluster) {}

int SnapinClusterDevices::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode == kTreeMode && GetCluster().Get() != nullptr) {
    // The shared pointer keeps this list alive while the rows are made, whatever happens to the
    // cluster's own reference.
    const SharedPtr<Cluster::Storages> storages = GetCluster()->GetClusteredStorages();
    for (const SharedPtr<StorageDescriptor>& storage : *storages) {
      children.push_back(GetSnapinsStorage().CreateClusterDeviceItem(GetCluster(), storage));
    }
  }
  return static_cast<int>(children.size());
}

void SnapinClusterDevices::RunCommand(unsigned commandId) {
  if (commandId == kAddClusteredStorageCommand) AddClusteredStorage();
}
