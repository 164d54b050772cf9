// After a change that made or touched a target: the server's full refresh, then the target's row
// selected in the tree.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "foundation/values/host_id/host_id.h"

void ConsoleFrontController::RefreshHostAndSelectTarget(const HostID& server,
                                                        const std::string& targetName) {
  RefreshHost(server, true);
  UpdateHostInTree(server);
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr) {
    return;
  }
  const SharedPtr<SnapinItem> item =
      GetSnapinsStorage().CreateTargetItem(connection, connection->FindTarget(targetName));
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->SelectItem(server, item);
}
