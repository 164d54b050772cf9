#include "console/tree/snapin_target.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_refresh.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/mirrored_device.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/tree/item_menus.h"
#include "console/tree/new_device_target.h"
#include "console/tree/server_views.h"
#include "console/tree/snapin_connections.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {

// The device state kinds that mark a device in trouble, and the first of a plug-in's own three.
constexpr int kErrorKinds[] = {2, 3, 4, 9};
constexpr int kFirstPluginStateKind = 6;

}  // namespace

int TargetIconState(const Target* target) {
  if (target == nullptr || target->GetDevices().Get() == nullptr) return 0;
  int state = 0;
  for (const SharedPtr<Device>& device : *target->GetDevices()) {
    if (device.Get() == nullptr) continue;
    if (!device->HasDeviceType() || device->GetState() != 0) return 1;
    const int kind = device->GetStateKind();
    for (int error : kErrorKinds) {
      if (kind == error) return 1;
    }
    if (kind >= kFirstPluginStateKind && kind < kFirstPluginStateKind + 3) {
      state = kind - kFirstPluginStateKind + 2;
    }
  }
  return state;
}

SnapinTarget::SnapinTarget(SharedPtr<Connection> connection, SharedPtr<Target> target)
    : SnapinItem(kTarget, std::move(connection), std::move(target), {}) {
  SetOption(0, true);
}

std::string SnapinTarget::GetDisplayName() const {
  if (GetTarget().Get() == nullptr) return {};
  return GetTarget()->GetAlias().empty() ? GetTarget()->GetName() : GetTarget()->GetAlias();
}

int SnapinTarget::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcons[TargetIconState(GetTarget().Get())];
}

int SnapinTarget::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  if (GetConnection().Get() != nullptr && GetTarget().Get() != nullptr &&
      GetTarget()->GetDevices().Get() != nullptr) {
    for (const SharedPtr<Device>& device : *GetTarget()->GetDevices()) {
      if (device.Get() != nullptr) {
        children.push_back(GetSnapinsStorage().CreateDeviceItem(GetConnection(), device));
      }
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinTarget::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID()) && GetTarget().Get() != nullptr &&
         GetTarget()->IsSameTarget(other->GetTarget());
}

std::string SnapinTarget::GetIdentityKey() const {
  return GetTarget().Get() != nullptr ? LowerCaseAscii(GetTarget()->GetName()) : std::string();
}

bool SnapinTarget::IsExist() const {
  return GetConnection().Get() != nullptr && GetConnectionsStorage().IsConnectionExist(GetHostID()) &&
         GetTarget().Get() != nullptr && GetConnection()->FindTarget(GetTarget()->GetName()).Get() != nullptr;
}

bool SnapinTarget::HasToolTip() const {
  std::vector<SharedPtr<SnapinItem>> children;
  return GetChildren(children, 1) > 0 && children.front()->HasToolTip();
}

void SnapinTarget::FillToolTip(ui::TipWindow& tip) const {
  std::vector<SharedPtr<SnapinItem>> children;
  if (GetChildren(children, 1) > 0) children.front()->FillToolTip(tip);
}

SnapinTargetsGroup::SnapinTargetsGroup(SharedPtr<Group> group, SharedPtr<Connection> connection)
    : SnapinItem(kTargetGroup, std::move(connection), {}, std::move(group)) {}

std::string SnapinTargetsGroup::GetDisplayName() const {
  return GetGroup().Get() != nullptr ? GroupCaption(*GetGroup()) : std::string();
}

int SnapinTargetsGroup::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcon;
}

int SnapinTargetsGroup::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  if (GetConnection().Get() == nullptr) return static_cast<int>(children.size());
  for (const SharedPtr<Target>& target :
       GetConnectionsGroupsManager().GetGroupTargets(GetHostID().GetValueText(), GetGroup())) {
    children.push_back(GetSnapinsStorage().CreateTargetItem(GetConnection(), target));
  }
  return static_cast<int>(children.size());
}

bool SnapinTargetsGroup::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetGroup().Get() != nullptr && other->GetGroup().Get() != nullptr &&
         GetGroup()->IsEqual(*other->GetGroup());
}

bool SnapinTargetsGroup::FillContextMenu(ui::Menu& menu, int) {
  if (!LoadItemMenu(kGroupMenu, menu)) return false;
  ui::Menu& popup = *menu.GetSubMenu(0);
  popup.RemoveById(static_cast<int>(kAddServersCommand));
  if (GetGroup().Get() != nullptr && GetGroup()->IsGeneral()) {
    popup.EnableById(static_cast<int>(kRenameGroupCommand), false);
    popup.EnableById(static_cast<int>(kRemoveGroupCommand), false);
  }
  return true;
}

bool SnapinTargetsGroup::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return true;
  switch (commandId) {
    case kRemoveGroupCommand: controller->RemoveGroup(GetGroup(), GetHostID()); break;
    case SnapinTarget::kAddEmptyTargetCommand: AddEmptyTargetIntoGroup(GetHostID(), GetGroup()); break;
    case kRenameGroupCommand: controller->RenameTargetGroup(GetGroup(), GetHostID()); break;
    case kRefreshSelectionCommand: controller->RefreshSelectedItem(); break;
    case kAddDeviceCommand: AddDevice(); break;
    default: break;
  }
  return true;
}

void SnapinTargetsGroup::AddDevice() {
  std::string name;
  if (GetFrontController()->AddDevice(GetHostID(), name, SharedPtr<WizardAddDeviceSettings>()) == 0 &&
      !name.empty()) {
    EnterTargetIntoGroup(GetHostID(), GetGroup(), name);
  }
}

std::string SnapinTarget::GetFieldValue(const std::string& key) const {
  const Target* target = GetTarget().Get();
  if (target == nullptr) return {};
  if (key == "TARGET_IQN_NAME") return target->GetName();
  if (key == "TARGET_ALIAS") return target->GetAlias();
  if (key == "TARGET_CLUSTERING") {
    return GetLocalizationManager().GetText(target->IsClustered() ? "IDS_BOOL_YES" : "IDS_BOOL_NO");
  }
  if (key != "TARGET_GROUP") return {};
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string server = GetHostID().GetValueText();
  std::string value;
  if (const SharedPtr<ConnectionsGroupsManager::Groups> all = groups.GetTargetGroups(server); all.Get() != nullptr) {
    for (const SharedPtr<Group>& group : *all) {
      if (group.Get() != nullptr && groups.IsTargetInGroup(server, group, target->GetName())) {
        value = GroupCaption(*group);
      }
    }
  }
  return value;
}

bool SnapinTarget::FillContextMenu(ui::Menu& menu, int mode) {
  if (!LoadItemMenu(kMenu, menu)) return false;
  ui::Menu& popup = *menu.GetSubMenu(0);
  const Target* target = GetTarget().Get();
  bool takesDevices = mode != kSeveralSelected;
  // A mirrored target's devices are its partners' business: nothing is added to it here.
  if (target != nullptr && HoldsMirroredDevice(*target)) takesDevices = false;
  if (!takesDevices) {
    for (unsigned command : {kAddNewDeviceCommand, kAddExistingDeviceCommand, kAddControlDeviceCommand}) {
      popup.EnableById(static_cast<int>(command), false);
    }
  }
  if (mode == kSeveralSelected) {
    popup.SetCaptionById(kRemoveCommand, GetLocalizationManager().GetText("IDS_CTX_MENU_REMOVE_GROUP_SELECTION_TARGETS"));
    popup.SetCaptionById(kForceRemoveCommand,
                         GetLocalizationManager().GetText("IDS_CTX_MENU_FORCE_REMOVE_GROUP_SELECTION_TARGETS"));
  }
  ui::Menu* moveTo = popup.GetSubMenu(kMoveToPosition);
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string server = GetHostID().GetValueText();
  const SharedPtr<ConnectionsGroupsManager::Groups> all = groups.GetTargetGroups(server);
  if (moveTo == nullptr || all.Get() == nullptr || all->size() < 2) {
    // The popup itself is grayed by graying all it holds.
    if (moveTo != nullptr) {
      for (int id : moveTo->CommandIds()) moveTo->EnableById(id, false);
    }
    return true;
  }
  for (std::size_t j = 1; j < all->size(); ++j) {
    const SharedPtr<Group>& group = (*all)[j];
    if (group.Get() == nullptr || group->IsGeneral() ||
        (target != nullptr && groups.IsTargetInGroup(server, group, target->GetName()))) {
      continue;
    }
    const unsigned command = kMoveToGroupFirstCommand + static_cast<unsigned>(j);
    if (command > kMoveToGroupLastCommand) {
      GetLogManager().LogInfo("SnapinTarget::BuildContextMenu>>the target group '%s' (number %zu) is not offered: "
                              "the move-to menu has no command left for it", group->GetName().c_str(), j);
      continue;
    }
    moveTo->AppendCommand(static_cast<int>(command), ui::CaptionOfText(group->GetName()));
  }
  return true;
}

bool SnapinTarget::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  const HostID server = GetHostID();
  if (commandId == kMoveToGeneralGroupCommand ||
      (commandId >= kMoveToGroupFirstCommand && commandId <= kMoveToGroupLastCommand)) {
    MoveTo(commandId);
    return true;
  }
  switch (commandId) {
    case kRemoveCommand:
    case kForceRemoveCommand:
      if (GetTarget().Get() != nullptr) controller->RemoveTarget(server, GetTarget(), commandId == kForceRemoveCommand);
      return true;
    case kRefreshCommand: Refresh(); return true;
    case kAddEmptyTargetCommand: AddEmptyTargetIntoGroup(server, {}); return true;
    case kAddNewDeviceCommand: AddNewDevice(); return true;
    case kAddExistingDeviceCommand:
      if (GetTarget().Get() != nullptr) controller->AttachDevicesToTarget(server, GetTarget());
      controller->RefreshSelectedHost();
      return true;
    case kAddControlDeviceCommand:
      if (GetTarget().Get() != nullptr) controller->RunAddControlDeviceToTargetWizard(server, GetTarget());
      return false;
    default: return false;
  }
}

void SnapinTarget::OnKeyAction(int action) {
  if (action == kKeyDelete) OnCommand(kRemoveCommand);
}

void SnapinTarget::MoveTo(unsigned commandId) {
  if (GetTarget().Get() == nullptr) return;
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string server = GetHostID().GetValueText();
  const SharedPtr<ConnectionsGroupsManager::Groups> all = groups.GetTargetGroups(server);
  const std::size_t index = commandId == kMoveToGeneralGroupCommand ? 0 : commandId - kMoveToGroupFirstCommand;
  if (all.Get() == nullptr || index >= all->size()) return;
  const SharedPtr<Group>& group = (*all)[index];
  if (group.Get() != nullptr && !groups.IsTargetInGroup(server, group, GetTarget()->GetName())) {
    GetFrontController()->MoveTargetToGroup(*this, group);
  }
}

void SnapinTarget::Refresh() {
  ConsoleFrontController* controller = GetFrontController();
  const HostID server = GetHostID();
  controller->RefreshTargetsAndDevices(server);
  controller->RefreshPermissions(server);
  if (GetTarget().Get() != nullptr) controller->RefreshTargetStatistic(server, *GetTarget());
  UpdateServerViews(server);
}

void SnapinTarget::AddNewDevice() {
  const Target* target = GetTarget().Get();
  if (target == nullptr || GetConnection().Get() == nullptr) return;
  ConsoleFrontController* controller = GetFrontController();
  const HostID server = GetHostID();
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(
      GetLumivaneProductsRegistry().FindProduct(GetConnection()->GetProductDescriptor())));
  settings->showSelectTargetPage = false;
  settings->showTargetNamePage = false;
  settings->SetParameter("existTargetName", target->GetName());
  settings->SetParameter("TargetAlias", target->GetAlias());
  settings->SetParameter("clustered", GetFieldValue("TARGET_CLUSTERING"));
  settings->SetParameter("paramTargetID", target->GetTargetId());
  settings->AddHiddenPage(kTargetParametersPage);
  settings->SetParameter("targetMethod", "2");
  std::string name;
  if (controller->AddDevice(server, name, settings) != 0 || name.empty()) return;
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = server.GetValueText();
  if (const SharedPtr<Group> group = groups.FindGroupOfTarget(key, target->GetName()); group.Get() != nullptr) {
    groups.AddTargetToGroup(key, group, name);
  }
  controller->RefreshHostAndSelectTarget(server, name);
}

void SnapinTarget::OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
  if (command != ConsoleRefreshResult::kCommand || GetConnection().Get() == nullptr) return;
  ApplyConsoleRefreshResult(*GetConnection(), result);
  UpdateServerViews(GetHostID());
}
