/*
 * Ties one clustered storage to its row in the tree: its name, its identity and the commands that
 * act on it. RunCommand checks the first node and then turns either to the mount of that node's
 * device or to Extend, which runs a console command of the device's plug-in and then refreshes the
 * servers of the nodes. Extend relies on those checks and must not be called without them.
 */
#include "console/tree/snapin_cluster_device.h"

#include "console/controller/console_front_controller.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/log_manager.h"
#include "console/tree/device_mount_all.h"

SnapinClusterDevice::SnapinClusterDevice(const SharedPtr<Cluster>& cluster, const SharedPtr<StorageDescriptor>& storage)
    : SnapinClusterBranch({kClusterDevice, 34119, 34117, 31891, nullptr}, cluster) {
  SetStorageDescriptor(storage);
}

void SnapinClusterDevice::Localize(int) {
  SetName(GetStorageDescriptor().Get() != nullptr ? GetStorageDescriptor()->GetName() : std::string());
}

bool SnapinClusterDevice::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return SnapinClusterBranch::IsEqual(other) && GetStorageDescriptor().Get() != nullptr &&
         GetStorageDescriptor()->IsSameStorage(other->GetStorageDescriptor());
}

bool SnapinClusterDevice::IsExist() const {
  // The base test comes first, so the cluster is asked for the storage only after the store has
  // confirmed it.
  return SnapinClusterBranch::IsExist() && GetCluster()->HasClusteredStorage(GetStorageDescriptor());
}

void SnapinClusterDevice::RunCommand(unsigned commandId) {
  const SharedPtr<StorageNodeDescriptor> first =
      GetStorageDescriptor().Get() != nullptr ? GetStorageDescriptor()->GetNode(0) : SharedPtr<StorageNodeDescriptor>();
  if (first.Get() == nullptr || first->GetDevice().Get() == nullptr || first->GetConnection().Get() == nullptr) return;
  if (commandId == kConnectToServersCommand) {
    MountAllOfDevice(first->GetConnection()->GetHostID(), *first->GetDevice());
  } else if (commandId == kExtendCommand) {
    Extend();
  }
}

void SnapinClusterDevice::Extend() {
  const SharedPtr<StorageNodeDescriptor> first = GetStorageDescriptor()->GetNode(0);
  Device& device = *first->GetDevice();
  IPlugin* plugin = GetPluginsManager().FindPluginForDevice(device);
  if (plugin == nullptr) return;
  // The plug-in's command brings its own dialogs and server commands.
  if (IConsoleCommand* command = plugin->GetConsoleCommand(kExtendConsoleCommand)) {
    // A result other than 0 ends the action here, so no server is refreshed.
    if (plugin->RunConsoleCommand(first->GetConnection()->GetHostID(), &device, command, nullptr, nullptr) != 0) {
      return;
    }
    // Every node's device may have grown: the model reads the sizes the nodes report now.
    const SharedPtr<StorageDescriptor> storage = GetStorageDescriptor();
    ConsoleFrontController* controller = GetFrontController();
    // The loop condition also covers a missing controller. A node without a connection is skipped:
    // with two nodes of which one has none, one server is refreshed.
    for (unsigned i = 0; controller != nullptr && i < storage->GetNodeCount(); ++i) {
      const SharedPtr<StorageNodeDescriptor> node = storage->GetNode(i);
      if (node.Get() != nullptr && node->GetConnection().Get() != nullptr) {
        controller->RefreshTargetsAndDevices(node->GetConnection()->GetHostID());
      }
    }
  } else {
    // Reached when the plug-in exists but does not offer the command; a device with no plug-in
    // returned earlier without a log entry.
    GetLogManager().LogError(0, "Command '%s' not found in the plugin(PluginID=%d)", kExtendConsoleCommand,
                             static_cast<int>(device.GetModuleId()));
  }
}
