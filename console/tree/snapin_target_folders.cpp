/*
 * Answers the tree's requests for a server's targets folder and for the initiators folder. The
 * targets folder reads its groups from the groups manager on each call and turns them into items
 * through the registry, while its commands go to the front controller with the server's id. The
 * icon calls share one helper, and the Insert key runs the same path as the add device command.
 */
#include "console/tree/snapin_target_folders.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/item_menus.h"
#include "console/tree/new_device_target.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {

// An image left in `icon` by an earlier call is cleared; the returned id alone names the picture.
int FolderIconId(int id, ui::Image& icon) {
  icon = ui::Image();
  return id;
}

}  // namespace

SnapinTargets::SnapinTargets(SharedPtr<Connection> connection)
    : SnapinItem(kTargetsList, std::move(connection), {}, {}) {}

void SnapinTargets::Localize(int) { SetName(GetLocalizationManager().GetText("IDS_TRV_TARGETS")); }

int SnapinTargets::GetImage(ui::Image& icon) const { return FolderIconId(kListIcon, icon); }

int SnapinTargets::GetTreeImage(ui::Image& icon) const { return FolderIconId(kTreeIcon, icon); }

// Returns the size of `children` after the call, which includes items the caller already had in
// it: with 2 there and three groups in mode 1 it returns 5.
int SnapinTargets::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  const SharedPtr<ConnectionsGroupsManager::Groups> groups =
      GetConnectionsGroupsManager().GetTargetGroups(GetHostID().GetValueText());
  if (groups.Get() == nullptr) return static_cast<int>(children.size());
  for (const SharedPtr<Group>& group : *groups) {
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateTargetsGroupItem(group, GetConnection());
    if (mode == 1 && groups->size() != 1) {
      children.push_back(item);
    } else if (mode == 2) {
      // The group's item is only a go-between here: it appends its targets and is not listed
      // itself.
      item->GetChildren(children, 2);
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinTargets::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID());
}

bool SnapinTargets::FillContextMenu(ui::Menu& menu, int) { return LoadItemMenu(kMenu, menu); }

bool SnapinTargets::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  // Without a controller the command still counts as handled.
  if (controller == nullptr) return true;
  const HostID server = GetHostID();
  switch (commandId) {
    case kAddTargetGroupCommand: controller->AddTargetGroup(server); break;
    case kRefreshCommand:
      // The tree is updated only after a refresh that reports success.
      if (controller->RefreshHost(server, true)) controller->UpdateHostInTree(server);
      break;
    case kAddDeviceCommand: {
      std::string name;
      // Zero alone is not enough: without a device name there is nothing to enter into a group.
      if (controller->AddDevice(server, name, SharedPtr<WizardAddDeviceSettings>()) == 0 && !name.empty()) {
        EnterTargetIntoGroup(server, {}, name);
      }
      break;
    }
    case kAddEmptyTargetCommand: {
      const std::string name = controller->RunAddEmptyTargetWizard(server, {});
      if (!name.empty()) controller->RefreshHostAndSelectTarget(server, name);
      break;
    }
    default: break;
  }
  return true;
}

void SnapinTargets::OnKeyAction(int action) {
  if (action == kKeyInsert) OnCommand(kAddDeviceCommand);
}

SnapinInitiators::SnapinInitiators() : SnapinItem(kInitiators, {}, {}, {}) {}

void SnapinInitiators::Localize(int) { SetName(GetLocalizationManager().GetText("IDS_TRV_INITIATORS")); }

int SnapinInitiators::GetImage(ui::Image& icon) const { return FolderIconId(kListIcon, icon); }

int SnapinInitiators::GetTreeImage(ui::Image& icon) const { return FolderIconId(kTreeIcon, icon); }

bool SnapinInitiators::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetHostID().IsEqual(other->GetHostID());
}
