// A clustered storage created by its wizard, then shown under its cluster.
#include <string>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "platform/ui/window/messages.h"

// Runs the wizard that creates a clustered storage and, when it finishes with a target, selects
// that target's first device under the cluster. Nodes that are not connected are asked to connect
// before the dialog opens. The server's lists are read again before the lookup, because FindTarget
// searches the console's own copy. A step that yields nothing ends the run without a selection.
void ConsoleFrontController::RunCreateClusteredStorageWizard(const SharedPtr<Cluster>& cluster,
                                                             const SharedPtr<Connection>& connection) {
  if (clusterWizards_ == nullptr || cluster.Get() == nullptr) return;
  const std::unique_ptr<ICreateClusteredStorageWizard> wizard = clusterWizards_->MakeCreateClusteredStorageWizard();
  if (!wizard) return;
  wizard->SetCluster(cluster);
  wizard->SetConnection(connection);
  for (unsigned i = 0; i < cluster->GetNodeCount(); ++i) {
    const SharedPtr<Connection> node = cluster->GetNode(i);
    if (node.Get() != nullptr && node->GetState() != Connection::kConnected) ConnectToHost(node->GetHostID(), false, 1);
  }
  if (wizard->DoModal() != ui::id::kOk) return;
  SharedPtr<Connection> created;
  std::string targetName;
  if (!wizard->GetCreatedTarget(0, &created, &targetName) || created.Get() == nullptr) return;
  // The wizard made the target on the server: the console's lists learn of it here.
  if (!RefreshTargetsAndDevices(created->GetHostID())) return;
  const SharedPtr<Target> target = created->FindTarget(targetName);
  // Covers a target absent from the refreshed lists, one without a device list and one with an
  // empty list; index 0 below relies on it.
  if (target.Get() == nullptr || target->GetDevices().Get() == nullptr || target->GetDevices()->empty()) return;
  const SharedPtr<Device> device = (*target->GetDevices())[0];
  if (device.Get() != nullptr) SelectClusterDevice(cluster, created->GetHostID(), device->GetDeviceName());
}
