#include "console/tree/new_device_target.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"

void EnterTargetIntoGroup(const HostID& server, SharedPtr<Group> group, const std::string& target) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = server.GetValueText();
  if (group.Get() == nullptr) group = groups.GetTargetGroup(key, ConnectionsGroupsManager::GetGeneralTargetGroupName());
  if (group.Get() != nullptr) groups.AddTargetToGroup(key, group, target);
}

void AddEmptyTargetIntoGroup(const HostID& server, const SharedPtr<Group>& group) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  const std::string name = controller->RunAddEmptyTargetWizard(server, {});
  if (name.empty()) return;
  EnterTargetIntoGroup(server, group, name);
  controller->RefreshHostAndSelectTarget(server, name);
}

void ShowNewDevice(const HostID& server, int result, const std::string& name) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  // The name of a device on no target is no target's: it joins no target group.
  if (result == 0 && !name.empty()) {
    EnterTargetIntoGroup(server, {}, name);
    controller->RefreshHostAndSelectTarget(server, name);
  } else if (result == 1) {
    controller->RefreshHostAndSelectTarget(server, "");
  }
}

void FileAndSelectNewDeviceTarget(const SharedPtr<Connection>& connection, const std::string& name) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || connection.Get() == nullptr || name.empty()) return;
  const HostID server = connection->GetHostID();
  EnterTargetIntoGroup(server, GetConnectionsGroupsManager().FindGroupOfTarget(server.GetValueText(), name), name);
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateTargetItem(connection, connection->FindTarget(name));
  IConsoleTreeViewController* tree = controller->GetTreeViewController();
  if (tree == nullptr) return;
  tree->UpdateHostItem(server);
  if (const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server); cluster.Get() != nullptr) {
    tree->UpdateClusterHostItem(cluster, server);
  }
  tree->SelectItem(server, item);
}
