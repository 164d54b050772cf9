/*
 * Shows the servers of the console by group and carries out the commands of the servers root and
 * of the server groups. Both read the connection groups manager whenever rows are asked for, so
 * nothing about membership is stored in the items. A command first passes through a shared handler
 * and then, if it was not taken there, through the item's own list. Icons likewise go through one
 * helper that prefers a co-branded picture.
 */
#include "console/tree/snapin_connections.h"

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/cobranded_icon.h"
#include "console/tree/item_menus.h"
#include "console/tree/snapin_host.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {

// The icon `id`, or the co-branding product's picture of it (0 with the picture).
int GroupIcon(int id, ui::Image& icon) {
  // Cleared first, so that a picture the caller had in it before cannot be taken for a co-branded
  // one when the plain id is returned.
  icon = ui::Image();
  return LoadCobrandedIcon(id, icon) ? 0 : id;
}

// The commands the root and the server groups share; true when `commandId` was one.
bool RunSharedGroupCommand(ConsoleFrontController& controller, unsigned commandId) {
  switch (commandId) {
    case kAddServersCommand: controller.AddServers(); return true;
    case kRefreshSelectionCommand: controller.RefreshSelectedItem(); return true;
    case SnapinItem::kRefreshCommand: controller.RefreshAllHosts(); return true;
    default: return false;
  }
}

}  // namespace

SnapinConnections::SnapinConnections() : SnapinItem(kServersRoot, {}, {}, {}) {}

void SnapinConnections::Localize(int) { SetName(GetLocalizationManager().GetText("IDS_TRV_CONNECTIONS")); }

int SnapinConnections::GetImage(ui::Image& icon) const { return GroupIcon(kListIcon, icon); }

int SnapinConnections::GetTreeImage(ui::Image& icon) const { return GroupIcon(kTreeIcon, icon); }

int SnapinConnections::GetChildrenClasses(std::vector<std::string>& classes) const {
  classes.push_back("SnapinHost");
  return static_cast<int>(classes.size());
}

bool SnapinConnections::FillContextMenu(ui::Menu& menu, int) { return LoadItemMenu(kServersRootMenu, menu); }

bool SnapinConnections::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  // The null test must stay on the left, since the shared handler takes the controller by
  // reference. The result is true in every case, even for an unknown command or without a
  // controller.
  if (controller == nullptr || RunSharedGroupCommand(*controller, commandId)) return true;
  if (commandId == kServerGroupManagerCommand) {
    controller->ManageGroups(0, HostID());
  } else if (commandId == kAddBackupServersCommand) {
    controller->GetBackupActions().AddBackupServers();
  }
  return true;
}

void SnapinConnections::OnKeyAction(int action) {
  // The Insert key takes the same path as the menu entry, controller check included.
  if (action == kKeyInsert) OnCommand(kAddServersCommand);
}

int SnapinConnections::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  SharedPtr<Group> general;
  // The general group gets no row of its own. It is held back until the loop ends, and its servers
  // are then listed directly under the root: the groups General with A and B, Lab and Test give
  // the rows Lab, Test, A, B.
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
        // The kind marks the row as a child of the root; a server inside a named group is made
        // with kServerGroup.
        children.push_back(GetSnapinsStorage().CreateHostItem(connection, kServersRoot));
      }
    }
  }
  return static_cast<int>(children.size());
}

SnapinHostGroup::SnapinHostGroup(SharedPtr<Group> group)
    : SnapinItem(kServerGroup, {}, {}, std::move(group)) {}

// The general group has a translated caption, so its stored name is not shown.
std::string GroupCaption(const Group& group) {
  return group.IsGeneral() ? GetLocalizationManager().GetText("IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION")
                           : group.GetName();
}

std::string SnapinHostGroup::GetDisplayName() const {
  return GetGroup().Get() != nullptr ? GroupCaption(*GetGroup()) : std::string();
}

int SnapinHostGroup::GetTreeImage(ui::Image& icon) const { return GroupIcon(SnapinConnections::kTreeIcon, icon); }

bool SnapinHostGroup::FillContextMenu(ui::Menu& menu, int) {
  if (!LoadItemMenu(kGroupMenu, menu)) return false;
  // This row's OnCommand does not handle the target command, so its entry is taken out of the
  // loaded menu.
  menu.RemoveById(static_cast<int>(SnapinHost::kAddEmptyTargetCommand));
  return true;
}

bool SnapinHostGroup::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || RunSharedGroupCommand(*controller, commandId)) return true;
  if (commandId == kRenameGroupCommand) {
    controller->RenameHostGroup(GetGroup());
  } else if (commandId == kRemoveGroupCommand) {
    controller->RemoveGroup(GetGroup(), HostID());
  }
  return true;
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
  // An item without a group equals nothing, itself included.
  return IsSameKind(other) && GetGroup().Get() != nullptr && other->GetGroup().Get() != nullptr &&
         GetGroup()->IsEqual(*other->GetGroup());
}
