// The work that follows every login of a server.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/host_tasks_registration.h"
#include "console/controller/snapin_item.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "foundation/values/host_id/host_id.h"

void ConsoleFrontController::OnHostLoggedIn(const HostID& server) {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr) {
    return;
  }
  RefreshHost(server, true);
  RefreshExpFeatures(server);
  RefreshNumaInfo(server);
  GetConnectionsGroupsManager().RefreshServer(server);
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree != nullptr) {
    tree->UpdateHostItem(server);
    // The cluster's storages are made of its servers' targets: a member logged in again brings
    // its copies back into them, which the cluster's rows showed without until rebuilt.
    const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server);
    if (cluster.Get() != nullptr) tree->UpdateClusterHostItem(cluster, server);
  }
  CheckConsoleVersion(*connection);
  SaveConfiguration();
  if (tree != nullptr) {
    tree->ExpandHostItem(server);
    tree->SelectHostItem(server);
    if (connection->GetTargetCount() == 0) OnTreeSelectionChanged({}, tree->GetSelectedItem());
  }
  CheckDefaultStoragePoolPath(connection);
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) details->UpdatePages();
  if (hostTasks_ != nullptr) hostTasks_->RegisterHostTasks();
  StartBackgroundRefresh();
}
