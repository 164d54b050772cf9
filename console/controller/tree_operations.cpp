// The tree, the server and target groups and the update manager kept in step when servers come,
// go or change their identity, when they move between groups, and when the selection changes.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"

void ConsoleFrontController::RebuildTree() {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->RebuildTree();
  SaveConfiguration();
}

void ConsoleFrontController::AddHostItem(const HostID& server) {
  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->FocusHostRow(server);
}

void ConsoleFrontController::AddHostAndRebuild(const Connection& connection) {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->RebuildTree();
    tree->FocusHostRow(connection.GetHostID());
  }
  SaveConfiguration();
}

void ConsoleFrontController::SelectClustersRoot() {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->RebuildTree();
    tree->SelectClustersRoot();
  }
  SaveConfiguration();
}

void ConsoleFrontController::UpdateClusterItem(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr) return;
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->RebuildTree();
    tree->UpdateClusterItem(cluster);
  }
  SaveConfiguration();
}

void ConsoleFrontController::UpdateHostInTree(const HostID& server) {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->UpdateHostItem(server);
    const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server);
    if (cluster.Get() != nullptr) tree->UpdateClusterHostItem(cluster, server);
  }
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) details->UpdatePages();
}

void ConsoleFrontController::RefreshTargetGroups(const HostID& server) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr) return;
  tree->RemoveHostChildItems(server);
  tree->RebuildTree();
  tree->ExpandHostItem(server);
  tree->SelectHostItem(server);
  SaveConfiguration();
}

void ConsoleFrontController::AddServers() {
  if (serverAddition_) serverAddition_();
}

void ConsoleFrontController::AddChosenServers(
    const std::vector<ChosenServer>& servers,
    const SharedPtr<ServerAuthentication>& authentication) {
  for (std::size_t index = 0; index < servers.size(); ++index) {
    const ChosenServer& chosen = servers[index];
    // A server saved already is skipped without a word.
    if (!GetConnectionsStorage().AddConnection(chosen.server, authentication, "", chosen.product,
                                               true)) {
      continue;
    }
    AddHostToGroup(chosen.server, index + 1 == servers.size());
  }
}

void ConsoleFrontController::AddHostToGroup(const HostID& server, bool lastServer) {
  SharedPtr<Connection> connection;
  GetConnectionsStorage().GetConnection(server, connection);
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<SnapinItem> selected = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  if (connection.Get() != nullptr) {
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    if (selected.Get() != nullptr && selected->GetKind() == SnapinItem::kServerGroup) {
      groups.AddConnectionToGroup(selected->GetGroup(), connection);
    } else {
      groups.AddConnectionToGeneralGroup(connection);
    }
  }
  if (lastServer) ShowAddedHost(server);
  SaveConfiguration();
  GetUpdateManager().AddHost(server.GetValueText());
}

void ConsoleFrontController::ShowAddedHost(const HostID& server) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr) return;
  // From the servers' root: rebuilt from the selected row (a target's), the tree would show
  // the new server only at the next refresh.
  tree->RefreshTree();
  tree->ExpandFocusedRow();
  tree->FocusHostRow(server);
}

void ConsoleFrontController::OnHostRemoved(const HostID& server) {
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->RebuildTree();
  SaveConfiguration();
  GetUpdateManager().RemoveHost(server.GetValueText());
}

void ConsoleFrontController::ChangeHostID(const HostID& oldServer, const HostID& newServer) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr) return;
  tree->ReplaceHostID(oldServer, newServer);
  GetUpdateManager().RenameHost(oldServer.GetValueText(), newServer.GetValueText());
}

void ConsoleFrontController::RenameHost(const HostID& oldServer, const HostID& newServer) {
  GetConnectionsGroupsManager().RenameServer(oldServer.GetValueText(), newServer.GetValueText());
  ChangeHostID(oldServer, newServer);
}

void ConsoleFrontController::MoveHostToGroup(const SharedPtr<Connection>& connection,
                                             const SharedPtr<Group>& group) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  if (tree == nullptr || connection.Get() == nullptr) return;
  if (!GetConnectionsGroupsManager().MoveConnectionToGroup(group, connection)) return;
  tree->ShowHostInGroup(connection->GetHostID());
  tree->RebuildTree();
  SaveConfiguration();
}

void ConsoleFrontController::MoveTargetToGroup(const SnapinItem& targetItem,
                                               const SharedPtr<Group>& group) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<Target> target = targetItem.GetTarget();
  if (tree == nullptr || target.Get() == nullptr) return;
  if (GetConnectionsGroupsManager().MoveTargetToGroup(targetItem.GetHostID().GetValueText(), group,
                                                      target->GetName())) {
    tree->RebuildTree();
    tree->MoveTargetItem(target, group);
    tree->UpdateTargetGroupItems();
  }
  SaveConfiguration();
}

void ConsoleFrontController::OnTreeSelectionChanged(const SharedPtr<SnapinItem>& previous,
                                                    const SharedPtr<SnapinItem>& item,
                                                    const SharedPtr<SnapinItem>& targetItem) {
  if (item.Get() != nullptr && item->GetTarget().Get() != nullptr &&
      !RefreshTargetStatistic(item->GetHostID(), *item->GetTarget())) {
    return;
  }
  if (CMainFrame* frame = GetMainFrame()) frame->ShowPaneForSelection(item.Get() != nullptr ? item : previous);
  if (IConsoleSnapInsViewController* details = GetSnapInsViewController()) {
    details->SelectItem(item, targetItem, false);
  }
}

void ConsoleFrontController::OnTargetItemActivated(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr && item->GetTarget().Get() != nullptr) {
    RefreshTargetStatistic(item->GetHostID(), *item->GetTarget());
  }
  if (CMainFrame* frame = GetMainFrame()) frame->ShowPaneForSelection(item);
}
