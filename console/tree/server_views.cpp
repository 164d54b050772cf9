#include "console/tree/server_views.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"

void UpdateServerViews(const HostID& server) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) {
    tree->UpdateHostItem(server);
    if (const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server); cluster.Get() != nullptr) {
      tree->UpdateClusterHostItem(cluster, server);
    }
  }
  if (IConsoleSnapInsViewController* pages = controller->GetSnapInsViewController()) pages->UpdatePages();
}
