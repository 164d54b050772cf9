#include "console/tree/snapin_host.h"

#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/tree/snapins_storage.h"
#include "platform/ui/images/image.h"

namespace {

// The parent kind of a server listed under a cluster item, which lists no target groups.
constexpr int kClusterKind = 7200;

}  // namespace

SnapinHost::SnapinHost(SharedPtr<Connection> connection, int parentKind)
    : SnapinItem(kServer, std::move(connection), {}, {}) {
  SetParentKind(parentKind);
}

std::string SnapinHost::GetDisplayName() const { return GetHostID().GetValueText(); }

int SnapinHost::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  if (GetConnection().Get() == nullptr) return 0;
  switch (GetConnection()->GetState()) {
    case 0:
      return kConnectedIcon;
    case 1:
      return kDisconnectedIcon;
    case 2:
      return kThirdStateIcon;
    default:
      return 0;
  }
}

int SnapinHost::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  const SharedPtr<Connection>& connection = GetConnection();
  if (connection.Get() == nullptr || connection->GetState() != 0) {
    return static_cast<int>(children.size());
  }
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  SnapinsStorage& storage = GetSnapinsStorage();
  const std::string key = GetHostID().GetValueText();
  if (GetParentKind() != kClusterKind) {
    const SharedPtr<ConnectionsGroupsManager::Groups> targetGroups = groups.GetTargetGroups(key);
    if (targetGroups.Get() != nullptr) {
      for (const SharedPtr<Group>& group : *targetGroups) {
        if (group.Get() != nullptr && !group->IsGeneral()) {
          children.push_back(storage.CreateTargetsGroupItem(group, connection));
        }
      }
    }
  }
  if (const SharedPtr<Connection::Targets> targets = connection->GetTargets(); targets.Get() != nullptr) {
    for (const SharedPtr<Target>& target : *targets) {
      if (target.Get() == nullptr) continue;
      // Asked per target: the general group is made when the server has no target groups yet.
      const SharedPtr<Group> general =
          groups.GetTargetGroup(key, ConnectionsGroupsManager::GetGeneralTargetGroupName());
      if (general.Get() != nullptr && general->IsGeneral() &&
          groups.IsTargetInGroup(key, general, target->GetName())) {
        children.push_back(storage.CreateTargetItem(connection, target));
      }
    }
  }
  if (const SharedPtr<Connection::Devices> devices = connection->GetDevices(); devices.Get() != nullptr) {
    for (const SharedPtr<Device>& device : *devices) {
      if (device.Get() != nullptr && device->GetTargetName().empty() && device->GetParent().empty()) {
        children.push_back(storage.CreateDeviceItem(connection, device));
      }
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinHost::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID());
}

bool SnapinHost::IsExist() const { return GetConnectionsStorage().IsConnectionExist(GetHostID()); }
