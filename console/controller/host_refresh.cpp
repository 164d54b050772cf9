// The full refresh of a server, in its fixed order, and the entry points that run it for the
// selected server and for every server the tree shows.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/update_manager.h"
#include "foundation/values/host_id/host_id.h"

bool ConsoleFrontController::RefreshHost(const HostID& server, bool full) {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr ||
      connection->GetState() != Connection::kConnected) {
    return false;
  }
  GetUpdateManager().MarkRefreshed(server.GetValueText());
  if (!RefreshTargetsAndDevices(server)) return false;
  // The statistics of the target whose page is on view stay current with its server.
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) {
    const SharedPtr<SnapinItem> shown = details->GetShownItem();
    if (shown.Get() != nullptr && shown->GetConnection().Get() != nullptr &&
        shown->GetConnection()->GetHostID().IsEqual(server) && shown->GetTarget().Get() != nullptr) {
      RefreshTargetStatistic(server, *shown->GetTarget());
    }
  }
  if (!full) return false;
  using Step = bool (ConsoleFrontController::*)(const HostID&);
  static constexpr Step kSteps[] = {
      &ConsoleFrontController::RefreshDefaultListenPort,
      &ConsoleFrontController::RefreshPermissions,
      &ConsoleFrontController::RefreshControlInterface,
      &ConsoleFrontController::RefreshControlAuthentication,
      &ConsoleFrontController::RefreshISNSServers,
      &ConsoleFrontController::RefreshAdvancedOptions,
      &ConsoleFrontController::RefreshNetworkInterfaces,
      &ConsoleFrontController::RefreshPorts,
      &ConsoleFrontController::RefreshACL,
      &ConsoleFrontController::RefreshLogFiles,
      &ConsoleFrontController::RefreshEventRules,
      &ConsoleFrontController::RefreshServerEvents,
  };
  for (Step step : kSteps) {
    if (!(this->*step)(server)) return false;
  }
  return true;
}

bool ConsoleFrontController::RefreshServerEvents(const HostID& server) {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr ||
      connection->GetState() != Connection::kConnected) {
    return false;
  }
  return connection->LoadServerEvents();
}

bool ConsoleFrontController::RefreshSelectedHost() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<SnapinItem> selected = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  if (selected.Get() == nullptr) return false;
  const HostID server = selected->GetHostID();
  return !server.IsEmpty() && RefreshHost(server, true);
}

bool ConsoleFrontController::RefreshAllHosts() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr) return true;
  const auto refresh = [this](const HostID& server) {
    if (RefreshHost(server, true)) UpdateHostInTree(server);
  };
  const SharedPtr<SnapinItem> root = tree->GetRootItem();
  if (root.Get() != nullptr) {
    std::vector<SharedPtr<SnapinItem>> children;
    root->GetChildren(children, 1);
    for (const SharedPtr<SnapinItem>& child : children) {
      if (child->GetKind() == SnapinItem::kServerGroup) {
        const SharedPtr<ConnectionsGroupsManager::Members> members =
            GetConnectionsGroupsManager().GetGroupConnections(child->GetGroup());
        if (members.Get() == nullptr) continue;
        for (const SharedPtr<Connection>& member : *members) refresh(member->GetHostID());
      } else if (!child->GetHostID().IsEmpty()) {
        refresh(child->GetHostID());
      }
    }
  }
  tree->RefreshSelectedItemView();
  return true;
}

bool ConsoleFrontController::RefreshHostOfItem(const HostID& server, const SharedPtr<Target>&,
                                               const SharedPtr<Device>&) {
  RefreshHost(server, true);
  return true;
}
