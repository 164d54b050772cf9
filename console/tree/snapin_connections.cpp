#include "console/tree/snapin_connections.h"

#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapins_storage.h"
#include "platform/ui/images/image.h"

SnapinConnections::SnapinConnections() : SnapinItem(kServersRoot, {}, {}, {}) {}

void SnapinConnections::Localize(int) { SetName(GetLocalizationManager().GetText("IDS_TRV_CONNECTIONS")); }

int SnapinConnections::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcon;
}

int SnapinConnections::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  SharedPtr<Group> general;
  for (const SharedPtr<Group>& group : groups.GetServerGroups()) {
    if (group.Get() == nullptr) continue;
    if (group->IsGeneral()) {
      general = group;
    } else {
      children.push_back(GetSnapinsStorage().CreateHostGroupItem(group));
    }
  }
  if (general.Get() != nullptr) {
    const SharedPtr<ConnectionsGroupsManager::Members> members = groups.GetGroupConnections(general);
    if (members.Get() != nullptr) {
      for (const SharedPtr<Connection>& connection : *members) {
        children.push_back(GetSnapinsStorage().CreateHostItem(connection, kServersRoot));
      }
    }
  }
  return static_cast<int>(children.size());
}

SnapinHostGroup::SnapinHostGroup(SharedPtr<Group> group)
    : SnapinItem(kServerGroup, {}, {}, std::move(group)) {}

std::string GroupCaption(const Group& group) {
  return group.IsGeneral() ? GetLocalizationManager().GetText("IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION")
                           : group.GetName();
}

std::string SnapinHostGroup::GetDisplayName() const {
  return GetGroup().Get() != nullptr ? GroupCaption(*GetGroup()) : std::string();
}

int SnapinHostGroup::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return SnapinConnections::kTreeIcon;
}

int SnapinHostGroup::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  const SharedPtr<ConnectionsGroupsManager::Members> members =
      GetConnectionsGroupsManager().GetGroupConnections(GetGroup());
  if (members.Get() != nullptr) {
    for (const SharedPtr<Connection>& connection : *members) {
      children.push_back(GetSnapinsStorage().CreateHostItem(connection, kServerGroup));
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinHostGroup::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetGroup().Get() != nullptr && other->GetGroup().Get() != nullptr &&
         GetGroup()->IsEqual(*other->GetGroup());
}
