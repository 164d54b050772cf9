/*
 * Presents one device of a server as a tree row and runs its commands, reading the device on each
 * call and keeping no state here. The menu starts from a resource, loses entries by mode, module
 * and edition, and for a single row gains the entries of the device's plug-in. A chosen command
 * returns through OnCommand, which tries the item's own commands first and offers the plug-in what
 * they leave unhandled. A handled command marks the server as needing an update. Changes to the
 * server go through the front controller, and the refreshes follow the change.
 */
#include "console/tree/snapin_device.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_refresh.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/update_manager.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_application.h"
#include "console/shell/controls/console_context_menu.h"
#include "console/tree/device_mount_all.h"
#include "console/tree/item_menus.h"
#include "console/tree/server_views.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/tip_window.h"

namespace {

// Status codes with a tooltip title of their own.
constexpr int kWarningStatus = 2;
constexpr int kErrorStatus = 4;

// Both module ids count as mirrored. FillOneDeviceMenu gives such devices neither an attach nor a
// detach entry.
bool IsMirrored(const Device& device) {
  const unsigned module = device.GetModuleId();
  return module == SnapinDevice::kMirrorModule || module == SnapinDevice::kMirrorLikeModule;
}

// Finds the product through the server's descriptor and compares the identification exactly, so
// case matters. A null connection, or a product the registry does not find, gives false, and the
// menu then drops the mount entry of a mirrored device.
bool IsServerOfEdition(const Connection* connection, const std::string& identification) {
  if (connection == nullptr) return false;
  const SharedPtr<LumivaneProductInfo> product =
      GetLumivaneProductsRegistry().FindProduct(connection->GetProductDescriptor());
  return product.Get() != nullptr && product->GetIdentificationString() == identification;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

// The device may be null: texts and icons are then empty, and FillContextMenu and OnCommand
// refuse. The private methods those two call rely on that test and read the device without one of
// their own.
SnapinDevice::SnapinDevice(SharedPtr<Connection> connection, SharedPtr<Device> device)
    : SnapinItem(kDevice, std::move(connection), {}, {}) {
  SetDevice(std::move(device));
}

SnapinDevice::~SnapinDevice() = default;

std::string SnapinDevice::GetDisplayName() const {
  return GetDevice().Get() != nullptr ? GetDevice()->GetDeviceName() : std::string();
}

int SnapinDevice::GetImage(ui::Image& icon) const {
  icon = GetDevice().Get() != nullptr ? GetDevice()->GetSmallIcon() : ui::Image();
  return 0;
}

int SnapinDevice::GetTreeImage(ui::Image& icon) const {
  icon = GetDevice().Get() != nullptr ? GetDevice()->GetLargeIcon() : ui::Image();
  return 0;
}

// The device's own parameter goes first, so a non-empty parameter named DEVICE_STATE replaces the
// translated caption. An empty one counts as missing, and the search goes on to the keys below.
std::string SnapinDevice::GetFieldValue(const std::string& key) const {
  const Device* device = GetDevice().Get();
  if (device == nullptr) return {};
  if (std::string own = device->GetParameter(key); !own.empty()) return own;
  const auto is = [&key](const char* name) { return EqualsIgnoringCase(key, name); };
  if (is("DEVICE_LUN")) return device->GetLun().empty() ? std::string("-") : device->GetLun();
  if (is("DEVICE_TARGET_NAME")) return device->GetTargetName();
  if (is("DEVICE_NAME")) return device->GetDeviceName();
  if (is("DEVICE_TYPE")) {
    const std::string caption = device->GetTypeCaption();
    return caption.empty() ? device->GetDeviceType() : caption;
  }
  if (is("DEVICE_STATE")) return StateCaption(device->GetState());
  return {};
}

// A state of 2, like an unknown number, has no caption and gives an empty text.
std::string SnapinDevice::StateCaption(int state) {
  switch (state) {
    case 0: return Text("IDS_DEVICE_PROP_VALUE_DEVICE_ACTIVE");
    case 1: return Text("IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
    case 3: return Text("IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE");
    default: return {};
  }
}

// Null stands for no device as well as for no plug-in, so callers must test the result before
// using it.
IPlugin* SnapinDevice::FindPlugin() const {
  return GetDevice().Get() != nullptr ? GetPluginsManager().FindPluginForDevice(*GetDevice()) : nullptr;
}

int SnapinDevice::QueryPluginValue() const {
  IPlugin* plugin = FindPlugin();
  int value = 0;
  // A result other than 0 counts as failure. The value is then put back to 0, because the plug-in
  // may have written to it before failing.
  if (plugin != nullptr && plugin->QueryDeviceValue(value) != 0) value = 0;
  return value;
}

// Appends to the caller's list and returns its whole size, so rows already in it are counted too.
// Both sides of the link must agree: if device d1 names s1 as its storage but the parent of s1 is
// d2, nothing is added.
int SnapinDevice::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  const Device* device = GetDevice().Get();
  if (mode == 2 && device != nullptr && GetConnection().Get() != nullptr) {
    const SharedPtr<Device> storage = GetConnection()->FindDevice(device->GetStorage());
    if (storage.Get() != nullptr && EqualsIgnoringCase(storage->GetParent(), device->GetDeviceName())) {
      children.push_back(GetSnapinsStorage().CreateDeviceItem(GetConnection(), storage));
    }
  }
  return static_cast<int>(children.size());
}

// The server is compared as well, since two servers can each have a device of the same name. The
// kind is tested first, so a row of another kind ends the test before its device is read.
bool SnapinDevice::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID()) && GetDevice().Get() != nullptr &&
         other->GetDevice().Get() != nullptr && GetDevice()->IsSameDevice(other->GetDevice().Get());
}

// Lowering the letters keeps the key in line with IsEqual, which ignores case too. The server is
// not part of the key, so equal names on two servers give equal keys.
std::string SnapinDevice::GetIdentityKey() const {
  return GetDevice().Get() != nullptr ? LowerCaseAscii(GetDevice()->GetDeviceName()) : std::string();
}

bool SnapinDevice::HasToolTip() const {
  if (GetDevice().Get() == nullptr) return false;
  // This is a different number from the GetState that StateCaption translates: 1 here means no
  // tooltip, 1 there a non-active device.
  const int status = GetDevice()->GetStateKind();
  return status != 0 && status != 1;
}

// Tests HasToolTip again, which also covers a null device, so a direct call leaves the tip as it
// was. A status of 3, for example, takes the information title.
void SnapinDevice::FillToolTip(ui::TipWindow& tip) const {
  if (!HasToolTip()) return;
  const int status = GetDevice()->GetStateKind();
  const char* title = status == kWarningStatus ? "IDS_DEVICE_TIP_WINDOW_TITLE_WARNING"
                      : status == kErrorStatus ? "IDS_DEVICE_TIP_WINDOW_TITLE_ERROR"
                                               : "IDS_DEVICE_TIP_WINDOW_TITLE_INFO";
  tip.SetTip(Text(title), GetDevice()->GetStateText());
}

// Goes through OnCommand instead of calling Remove, so that the null test and the update mark
// apply here too.
void SnapinDevice::OnKeyAction(int action) {
  if (action == kKeyDelete) OnCommand(kRemoveCommand);
}

// The plug-in writes into the caller's list through the pointer; when false is returned the list
// is unchanged.
bool SnapinDevice::BuildPluginMenu(ConsoleContextMenu& entries) const {
  IPlugin* plugin = FindPlugin();
  if (plugin == nullptr) return false;
  plugin->BuildContextMenu(GetDevice().Get(), &entries);
  return true;
}

bool SnapinDevice::FillContextMenu(ui::Menu& menu, int mode) {
  // Emptied first, so that a refusal does not leave the caller with the entries of an earlier row.
  menu = ui::Menu();
  if (GetDevice().Get() == nullptr || !GetDevice()->GetParent().empty()) return false;
  const bool maintenance = GetConfigurationManager().GetApplicationOptions().IsMaintenanceMode();
  if (!LoadItemMenu(maintenance ? kMaintenanceMenu : kMenu, menu)) return false;
  ui::Menu& popup = *menu.GetSubMenu(0);
  // The selected rows can differ, so this branch does not go by the one device: the detach entry
  // is added without looking at its target, and the plug-in's entries are left out.
  if (mode == kSeveralSelected) {
    popup.SetCaptionById(kRemoveCommand, Text("IDS_CTX_MENU_REMOVE_SELECTED_DEVICES"));
    popup.SetCaptionById(kForceRemoveCommand, Text("IDS_CTX_MENU_FORCE_REMOVE_SELECTED_DEVICES"));
    popup.SetCaptionById(kAttachCommand, Text("IDS_CTX_MENU_ATTACH_SELECTED_DEVICE_TO_TARGET"));
    popup.AppendCommand(kDetachCommand, Text("IDS_CTX_MENU_DETACH_SELECTED_DEVICE_FROM_TARGET"));
    popup.RemoveById(kMountAllCommand);
    return true;
  }
  FillOneDeviceMenu(popup, maintenance);
  ConsoleContextMenu entries;
  if (BuildPluginMenu(entries)) AppendContextMenuEntries(entries, popup);
  return true;
}

// The order of the tests matters. A mirrored device returns early, so neither the restore rule nor
// the detach entry below is reached for it, even when it has a target.
void SnapinDevice::FillOneDeviceMenu(ui::Menu& popup, bool maintenance) const {
  const Device& device = *GetDevice();
  if (IsMirrored(device)) {
    popup.RemoveById(kAttachCommand);
    if (!IsServerOfEdition(GetConnection().Get(), kMountAllEdition)) popup.RemoveById(kMountAllCommand);
    return;
  }
  if (maintenance) {
    if (device.GetModuleId() == kDeduplicatedModule) {
      // Greyed while the device is already in mode 8; devices of other modules lose the entry
      // altogether.
      popup.EnableById(kRestoreModeCommand, device.GetMode() != kServiceMode);
    } else {
      popup.RemoveById(kRestoreModeCommand);
    }
  }
  popup.RemoveById(kMountAllCommand);
  const std::string target = device.GetTargetName();
  if (!target.empty()) {
    popup.AppendCommand(kDetachCommand,
                        Text("IDS_CTX_MENU_DETACH_FROM_EX_TARGET") + " " + ui::CaptionOfText(target));
  }
}

// Builds the plug-in's menu anew for each question. The shared pointer keeps the found entry alive
// after the local list is gone.
std::shared_ptr<ConsoleContextMenuItem> SnapinDevice::GetContextMenuItem(unsigned commandId) const {
  ConsoleContextMenu entries;
  if (!BuildPluginMenu(entries)) return nullptr;
  return FindContextMenuItem(entries, static_cast<int>(commandId));
}

ui::Image SnapinDevice::GetContextMenuIcon(unsigned commandId) const {
  const std::shared_ptr<ConsoleContextMenuItem> item = GetContextMenuItem(commandId);
  return item != nullptr ? item->GetIcon() : ui::Image();
}

bool SnapinDevice::OnCommand(unsigned commandId) {
  if (GetDevice().Get() == nullptr) return false;
  bool handled = RunOwnCommand(commandId);
  if (!handled) {
    if (IPlugin* plugin = FindPlugin()) {
      // The plug-in reports through handled, which is false at this point; if it leaves the flag
      // alone, the command stays unhandled and no update is marked. For 34143 its answer alone
      // decides the result, even after the item has asked for the mode switch.
      plugin->OnMenuCommand(GetHostID(), GetDevice().Get(), static_cast<int>(commandId), handled);
    }
  }
  if (handled) GetUpdateManager().SetUpdateRequired(GetHostID().GetValueText());
  return handled;
}

// True means that the command belongs to the item, not that it succeeded. Without a front
// controller Remove, Attach, Detach and Refresh return at once, yet the plug-in is not asked.
bool SnapinDevice::RunOwnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  switch (commandId) {
    case kRemoveCommand:
    case kForceRemoveCommand:
    case kRemoveWithStorageCommand:
    case kRemoveWithTargetCommand:
    case kRemoveWithTargetAndStorageCommand: Remove(commandId); return true;
    case kRestoreModeCommand:
      // The plug-in is offered the command as well.
      if (controller != nullptr && GetDevice()->GetParent().empty()) {
        controller->SwitchDeviceToServiceMode(GetHostID(), GetDevice());
      }
      return false;
    case kAttachCommand: Attach(); return true;
    case kDetachCommand: Detach(); return true;
    case kRefreshCommand: Refresh(); return true;
    case kMountAllCommand: MountAllOfDevice(GetHostID(), *GetDevice()); return true;
    default: return false;
  }
}

void SnapinDevice::Remove(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || !GetDevice()->GetParent().empty()) return;
  // The plain and the forced removal of the menu behave alike; the tree's questions have
  // already decided on the device's storage and target.
  const bool removeStorage =
      commandId == kRemoveWithStorageCommand || commandId == kRemoveWithTargetAndStorageCommand;
  // Command 32838 leaves both flags false, 33953 sets only removeStorage, 33954 only removeTarget,
  // and 33955 sets both.
  const bool removeTarget =
      commandId == kRemoveWithTargetCommand || commandId == kRemoveWithTargetAndStorageCommand;
  controller->RemoveDevice(GetHostID(), GetDevice(), true, removeTarget, removeStorage, nullptr);
}

void SnapinDevice::Attach() {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  const HostID server = GetHostID();
  const std::string target = controller->RunAttachDeviceWizard(server, GetDevice(), {});
  controller->RefreshHostAndSelectTarget(server, target);
  // An empty name leaves no target to put into a group; the server has been refreshed once by
  // then.
  if (target.empty()) return;
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = server.GetValueText();
  // A target that already has a group keeps it, and one without goes to the general group.
  // SnapinHost::GetChildren gives a target its own row under the server only when it is in the
  // general group.
  SharedPtr<Group> group = groups.FindGroupOfTarget(key, target);
  if (group.Get() == nullptr) group = groups.GetTargetGroup(key, ConnectionsGroupsManager::GetGeneralTargetGroupName());
  groups.AddTargetToGroup(key, group, target);
  // Repeated because the first refresh ran before the target was entered into its group, and the
  // group decides where its row belongs.
  controller->RefreshHostAndSelectTarget(server, target);
}

void SnapinDevice::Detach() {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  const HostID server = GetHostID();
  controller->DetachDevice(server, *GetDevice());
  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  controller->RefreshHost(server, true);
  // The device changes its place: once it names no target, SnapinHost::GetChildren lists it
  // directly below the server.
  if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) tree->RebuildTree();
}

void SnapinDevice::Refresh() {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  // Asks for the lists of the whole server, not for this device alone.
  controller->RefreshTargetsAndDevices(GetHostID());
  controller->RefreshPermissions(GetHostID());
  UpdateServerViews(GetHostID());
}

void SnapinDevice::OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
  if (command != ConsoleRefreshResult::kCommand || GetConnection().Get() == nullptr) return;
  // A device's refresh brings no target statistics.
  ConsoleRefreshResult lists = result;
  // Cleared in a copy, since the result is const and stays the caller's.
  lists.texts[ConsoleRefreshResult::kStatistic].clear();
  // Must come before the view update, which is given only the server's identifier and not the new
  // lists.
  ApplyConsoleRefreshResult(*GetConnection(), lists);
  UpdateServerViews(GetHostID());
}
