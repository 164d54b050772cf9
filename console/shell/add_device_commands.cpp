#include "console/shell/add_device_commands.h"

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/main_commands.h"
#include "platform/ui/window/command_update.h"

namespace {

constexpr int kFirstDeviceKind = 2100;
constexpr int kLastDeviceKind = 11200;
constexpr int kTapeRedirection = 4100;
constexpr int kMirroredDevice = 11121;
constexpr int kMirroredDeviceToo = 11124;
constexpr int kDeduplicatedOnLogStore = 11126;

// Add Target, the quick Add Device and the generic Add Device, by their bars and menus.
constexpr int kAddTargetCommands[] = {31892, 33801};
constexpr int kQuickAddDeviceCommands[] = {32869, 32875, 32891};
constexpr int kGenericAddDeviceCommands[] = {shell_command::kGenericAddDevice, shell_command::kGenericAddDeviceEntry};
constexpr int kAdvancedAddDevice = 34137;

template <std::size_t N>
bool IsOneOf(int command, const int (&ids)[N]) {
  for (int id : ids) {
    if (id == command) return true;
  }
  return false;
}

// The wizard form of each device kind the console creates; null for 4100, which starts with
// its two pass-through devices instead.
struct DeviceKind {
  int moduleId;
  const char* form;
};
constexpr DeviceKind kDeviceKinds[] = {
    {kTapeRedirection, nullptr},
    {4110, "WzCreateNewTapeImage"},
    {11111, "WzRAMDisk_CREATE"},
    {11112, "WzAddSimpleVirtualDVD"},
    {11114, "WzCreateNewTapeImage"},
    {11115, "WzCreateNewVirtualImage"},
    {11116, "WzCreateDiskDridge"},
    {11117, "wzREZ_CREATE"},
    {11118, "WzMIRROR_CREATE"},
    {11120, "WzCreateSTPIDevice"},
    {kMirroredDevice, "WzHA_CREATE"},
    {kMirroredDeviceToo, "WzHA_CREATE"},
    {11123, "WzCreateNewVSAVirtualImage"},
    {11125, "WzDDDisk_MOUNT_NEW"},
    {kDeduplicatedOnLogStore, "WzDDDisk_MOUNT_NEW"},
};

const DeviceKind* FindDeviceKind(int moduleId) {
  for (const DeviceKind& kind : kDeviceKinds) {
    if (kind.moduleId == moduleId) return &kind;
  }
  return nullptr;
}

bool IsSelectedConnected(const MainCommandContext& context) {
  if (context.selected.Get() == nullptr) return false;
  const SharedPtr<Connection>& connection = context.selected->GetConnection();
  return connection.Get() != nullptr && connection->GetState() == Connection::kConnected;
}

int SelectedKindOf(const MainCommandContext& context) {
  return context.selected.Get() == nullptr ? 0 : context.selected->GetKind();
}

// The commands that create on the item's server run for a server, a targets list or a targets
// group, or any item with a connection.
bool CanCreateOnSelection(const MainCommandContext& context) {
  if (context.selected.Get() == nullptr) return false;
  const int kind = SelectedKindOf(context);
  return kind == SnapinItem::kServer || kind == SnapinItem::kTargetsList || kind == SnapinItem::kTargetGroup ||
         context.selected->GetConnection().Get() != nullptr;
}

// The settings of a device-kind command: the server's catalogue product, no device-group,
// target-name or device pages, then what the kind asks for.
SharedPtr<WizardAddDeviceSettings> DeviceKindSettings(const DeviceKind& kind, const Connection& connection) {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(
      GetLumivaneProductsRegistry().FindProduct(connection.GetProductDescriptor())));
  settings->showDeviceGroupPage = false;
  settings->showTargetNamePage = false;
  settings->showDevicePages = false;
  if (kind.moduleId == kTapeRedirection) {
    const std::string server = connection.GetHostID().GetValueText();
    settings->AddDevice(server, "SPTI:TAPE", "stepCreateTapeDevice");
    settings->AddDevice(server, "SPTI:Changer", "stepCreateChangerDevice");
    return settings;
  }
  settings->SetWizardName(kind.form);
  if (kind.moduleId == kMirroredDevice || kind.moduleId == kMirroredDeviceToo) {
    settings->showSelectTargetPage = false;
    settings->SetParameter("RunCommandName", "createHADevice");
  }
  return settings;
}

// Files a new target in `group` (none: in no group), then refreshes the server with it selected.
void FileAndSelectTarget(ConsoleFrontController& controller, const HostID& server, const SharedPtr<Group>& group,
                         const std::string& target) {
  if (group.Get() != nullptr) GetConnectionsGroupsManager().AddTargetToGroup(server.GetValueText(), group, target);
  controller.RefreshHostAndSelectTarget(server, target);
}

SharedPtr<Group> SelectedTargetGroup(const MainCommandContext& context) {
  return SelectedKindOf(context) == SnapinItem::kTargetGroup ? context.selected->GetGroup() : SharedPtr<Group>();
}

// The server's general target group, made when it has none.
SharedPtr<Group> GeneralTargetGroup(const std::string& serverKey) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string general = ConnectionsGroupsManager::GetGeneralTargetGroupName();
  SharedPtr<Group> group = groups.GetTargetGroup(serverKey, general);
  if (group.Get() == nullptr && groups.AddTargetGroup(serverKey, general, "")) {
    group = groups.GetTargetGroup(serverKey, general);
  }
  return group;
}

void RunDeviceKind(int command, const MainCommandContext& context, ConsoleFrontController& controller) {
  const DeviceKind* kind = FindDeviceKind(command);
  if (kind == nullptr || context.selected.Get() == nullptr) return;
  const SharedPtr<Connection> connection = context.selected->GetConnection();
  if (connection.Get() == nullptr) return;
  const HostID server = connection->GetHostID();
  std::string target;
  // Only a device on a target hands back a target name (1 hands back the device's name).
  if (controller.AddDevice(server, target, DeviceKindSettings(*kind, *connection)) != 0 || target.empty()) return;
  FileAndSelectTarget(controller, server, SelectedTargetGroup(context), target);
}

void RunAddTarget(const MainCommandContext& context, ConsoleFrontController& controller) {
  if (!CanCreateOnSelection(context)) return;
  const HostID server = context.selected->GetHostID();
  const std::string target = controller.RunAddEmptyTargetWizard(server, {});
  if (!target.empty()) FileAndSelectTarget(controller, server, SelectedTargetGroup(context), target);
}

void RunQuickAddDevice(const MainCommandContext& context, ConsoleFrontController& controller) {
  if (!CanCreateOnSelection(context)) return;
  const HostID server = context.selected->GetHostID();
  std::string target;
  const int result = controller.FastAddDevice(server, target, {});
  const int kind = SelectedKindOf(context);
  if (result == 0 && !target.empty()) {
    SharedPtr<Group> group = SelectedTargetGroup(context);
    if (group.Get() == nullptr) group = GeneralTargetGroup(server.GetValueText());
    FileAndSelectTarget(controller, server, group, target);
  } else if (result != -1 && (kind == SnapinItem::kTargetGroup || kind == SnapinItem::kTarget ||
                              kind == SnapinItem::kServer || kind == SnapinItem::kDevice)) {
    controller.RefreshHostAndSelectTarget(server, "");
  }
}

// The advanced Add Device is the server item's own: the tree's row of the selection's server runs
// it, so that what follows the wizard is the server item's.
void RunAdvancedAddDevice(const MainCommandContext& context, ConsoleFrontController& controller) {
  if (!CanCreateOnSelection(context) && SelectedKindOf(context) != SnapinItem::kDevice) return;
  IConsoleTreeViewController* tree = controller.GetTreeViewController();
  if (tree == nullptr) return;
  const SharedPtr<SnapinItem> server = tree->GetServerItem(context.selected->GetHostID());
  if (server.Get() != nullptr) server->OnCommand(kAdvancedAddDevice);
}

}  // namespace

bool RunAddDeviceCommand(int command, const MainCommandContext& context, ConsoleFrontController& controller) {
  const bool deviceKind = command >= kFirstDeviceKind && command <= kLastDeviceKind;
  if (!deviceKind && !IsOneOf(command, kAddTargetCommands) && !IsOneOf(command, kQuickAddDeviceCommands) &&
      !IsOneOf(command, kGenericAddDeviceCommands) && command != kAdvancedAddDevice) {
    return false;
  }
  // The bars show each rule's answer from their last update, after a command or a new
  // selection: a server lost since then leaves these commands enabled there, and a wizard would
  // open for a server the console is not connected to. A command its rule disables now does
  // nothing.
  ui::CommandUpdate rule(command);
  if (UpdateMainCommand(rule, context) && rule.enable_set() && !rule.enabled()) return true;
  if (deviceKind) {
    RunDeviceKind(command, context, controller);
  } else if (IsOneOf(command, kAddTargetCommands)) {
    RunAddTarget(context, controller);
  } else if (IsOneOf(command, kQuickAddDeviceCommands)) {
    RunQuickAddDevice(context, controller);
  } else if (command == kAdvancedAddDevice) {
    RunAdvancedAddDevice(context, controller);
  } else if (context.selected.Get() != nullptr) {  // the generic Add Device
    std::string target;
    controller.AddDevice(context.selected->GetHostID(), target, SharedPtr<WizardAddDeviceSettings>());
  }
  return true;
}

bool UpdateDeviceKindCommand(ui::CommandUpdate& update, const MainCommandContext& context) {
  const int id = update.id();
  if (id < kFirstDeviceKind || id > kLastDeviceKind) return false;
  bool enabled = IsSelectedConnected(context) && FindDeviceKind(id) != nullptr;
  if (enabled && id == kDeduplicatedOnLogStore) {
    enabled = !GetDeviceTypesRegistry().GetDeviceTypesOfModule(kDeduplicatedOnLogStore).empty();
  }
  update.Enable(enabled);
  return true;
}
