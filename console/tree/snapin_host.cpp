/*
 * Presents one server in the tree: its icon by connection state, the rows below it, its menu and
 * the commands behind that menu. The connection state steers most of this, since only a connected
 * server has rows, and the menu and OnCommand hold back the same commands in the same states. Rows
 * come from the connection's targets and devices, sorted by the groups manager, which knows the
 * server by its identifier's text. The move-to entries carry a group's position in their command
 * number, which OnCommand turns back into the group.
 */
#include "console/tree/snapin_host.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/services/log_manager.h"
#include "console/tree/cobranded_icon.h"
#include "console/tree/item_menus.h"
#include "console/tree/new_device_target.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {

// Connection states the item tells apart.
constexpr int kConnected = Connection::kConnected;
constexpr int kDisconnected = Connection::kNotConnected;
constexpr int kThirdState = 2;

// The icon of `state` among the three of a server: connected, not connected, the third state;
// 0 for any other state.
int StateIcon(int state, int connected, int disconnected, int third) {
  // The three states are case labels, so they must stay distinct for this to compile. State 4,
  // which greys commands below, has no icon here and gives 0.
  switch (state) {
    case kConnected: return connected;
    case kDisconnected: return disconnected;
    case kThirdState: return third;
    default: return 0;
  }
}

// The commands a server without a live connection cannot run.
constexpr unsigned kCommandsOfConnected[] = {
    SnapinHost::kDisconnectCommand, SnapinHost::kQuickAddDeviceCommand, SnapinHost::kAddDeviceCommand,
    SnapinItem::kRefreshCommand,    SnapinHost::kAddEmptyTargetCommand, SnapinHost::kAddControlDeviceCommand,
    SnapinHost::kGroupManagerCommand};

// The states in which the menu greys the commands of a connected server.
bool GreysCommandsOfConnected(int state) {
  // A state outside these three, and other than connected, leaves the menu's commands as the
  // resource has them.
  return state == kDisconnected || state == kThirdState || state == 4;
}

// OnCommand refuses by the same array that FillContextMenu greys by, so a command added to it is
// covered in both places.
bool IsCommandOfConnected(unsigned command) {
  for (unsigned ofConnected : kCommandsOfConnected) {
    if (ofConnected == command) return true;
  }
  return false;
}

}  // namespace

// The parent kind tells under which sort of row the server hangs. It later decides on the group
// rows, the cluster entries of the menu and the reach of a refresh.
SnapinHost::SnapinHost(SharedPtr<Connection> connection, int parentKind, SharedPtr<Cluster> cluster)
    : SnapinItem(kServer, std::move(connection), {}, {}) {
  SetParentKind(parentKind);
  SetCluster(cluster);
}

std::string SnapinHost::GetDisplayName() const { return GetHostID().GetValueText(); }

int SnapinHost::GetImage(ui::Image& icon) const {
  icon = ui::Image();
  if (GetConnection().Get() == nullptr) return 0;
  const int id = StateIcon(GetConnection()->GetState(), kConnectedListIcon, kDisconnectedListIcon,
                           kThirdStateListIcon);
  // The picture replaces the numbered icon, so 0 is returned with it. An id of 0 is tested first,
  // as a state without an icon has no picture to look for.
  if (id != 0 && LoadCobrandedIcon(id, icon)) return 0;
  return id;
}

int SnapinHost::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  if (GetConnection().Get() == nullptr) return 0;
  const int state = GetConnection()->GetState();
  const int id = StateIcon(state, kConnectedIcon, kDisconnectedIcon, kThirdStateIcon);
  if (id == 0) return 0;
  if (LoadCobrandedIcon(id, icon)) return 0;
  // The co-branding picture has been tried by now, so it wins over the product's own icon. The
  // third state skips this step and keeps its numbered icon, because the product is asked only for
  // a connected and a disconnected one.
  if (state == kConnected || state == kDisconnected) {
    const SharedPtr<LumivaneProductInfo> product =
        GetLumivaneProductsRegistry().FindProduct(GetConnection()->GetProductDescriptor());
    if (product.Get() != nullptr) {
      icon = state == kConnected ? product->GetServerIconConnected() : product->GetServerIconDisconnected();
      return 0;
    }
  }
  return id;
}

std::string SnapinHost::GetFieldValue(const std::string& key) const {
  // A common field with a text wins over the keys below, which are compared with case, unlike
  // those of SnapinDevice.
  if (std::string common = GetCommonFieldValue(key); !common.empty()) return common;
  const HostID server = GetHostID();
  if (key == "NAME") return server.GetHostName();
  if (key == "IPADDRESS") return server.GetIPAddress().IsEmpty() ? std::string() : server.GetIPAddressText();
  if (key == "PORT") return server.GetPort().GetValueText();
  return {};
}

// Appends group rows, then targets, then devices, and returns the size of the whole list,
// including what the caller had in it. Without a connection in state 0 nothing is added.
int SnapinHost::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  const SharedPtr<Connection>& connection = GetConnection();
  if (connection.Get() == nullptr || connection->GetState() != 0) {
    return static_cast<int>(children.size());
  }
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  SnapinsStorage& storage = GetSnapinsStorage();
  const std::string key = GetHostID().GetValueText();
  if (GetParentKind() != kCluster) {
    const SharedPtr<ConnectionsGroupsManager::Groups> targetGroups = groups.GetTargetGroups(key);
    if (targetGroups.Get() != nullptr) {
      for (const SharedPtr<Group>& group : *targetGroups) {
        // The general group gets no row of its own; its targets hang directly below the server and
        // are added by the next loop.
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
      // A device on a target belongs below that target's row, and one with a parent belongs to
      // another device, so neither is listed here. A device with both names empty gets a row.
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

// Asks the storage by identifier, so the answer does not depend on the connection object this item
// holds.
bool SnapinHost::IsExist() const { return GetConnectionsStorage().IsConnectionExist(GetHostID()); }

bool SnapinHost::FillContextMenu(ui::Menu& menu, int) {
  if (!LoadItemMenu(kServerMenu, menu)) return false;
  ui::Menu& popup = *menu.GetSubMenu(0);
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const ConnectionsGroupsManager::Groups serverGroups = groups.GetServerGroups();
  if (serverGroups.size() < 2) {
    // The popup itself is grayed by graying all it holds.
    if (ui::Menu* moveTo = popup.GetSubMenu(kMoveToPosition)) {
      for (int id : moveTo->CommandIds()) moveTo->EnableById(id, false);
    }
  } else if (ui::Menu* moveTo = popup.GetSubMenu(kMoveToPosition)) {
    // Starts at 1 because position 0 has a command of its own, kMoveToGeneralGroupCommand, which
    // OnCommand maps to 0.
    for (std::size_t i = 1; i < serverGroups.size(); ++i) {
      const SharedPtr<Group>& group = serverGroups[i];
      // The server's present group is not offered. Skipping it leaves a gap in the command
      // numbers, which is needed: the number must go on telling the position in the full list.
      if (group.Get() == nullptr || group->IsGeneral() || groups.IsConnectionInGroup(group, GetConnection())) {
        continue;
      }
      // The group at position 2 gets the first command plus 2, and OnCommand subtracts the first
      // command to reach 2 again. This holds only while the order of the groups stays the same
      // between showing the menu and choosing from it.
      const unsigned command = kMoveToGroupFirstCommand + static_cast<unsigned>(i);
      if (command > kMoveToGroupLastCommand) {
        GetLogManager().LogInfo("SnapinHost::BuildContextMenu>>the server group '%s' (number %zu) is not offered: "
                                "the move-to menu has no command left for it", group->GetName().c_str(), i);
        continue;
      }
      moveTo->AppendCommand(static_cast<int>(command), ui::CaptionOfText(group->GetName()));
    }
  }
  // A missing connection is treated as a disconnected one, here and in OnCommand.
  const int state = GetConnection().Get() != nullptr ? GetConnection()->GetState() : kDisconnected;
  if (state == kConnected) {
    popup.EnableById(kConnectCommand, false);
    // Only a connected server with a VSA server object keeps the reboot entry; the greyed states
    // lose it below.
    if (GetConnection()->GetVSAServer().Get() == nullptr) popup.RemoveById(kRebootCommand);
  } else if (GreysCommandsOfConnected(state)) {
    for (unsigned command : kCommandsOfConnected) popup.EnableById(static_cast<int>(command), false);
    popup.RemoveById(kRebootCommand);
  }
  if (GetParentKind() == kClusterServersList) {
    if (GetCluster().Get() == nullptr) {
      GetLogManager().LogError(0, "GetContextMenu>> m_cluster = NULL!");
    } else {
      // The entry stays visible but grey until the cluster has two nodes.
      if (GetCluster()->GetNodeCount() < 2) popup.EnableById(kAddClusteredStorageCommand, false);
      popup.RemoveById(kAddToClusterCommand);
    }
  } else {
    popup.RemoveById(kRemoveFromClusterCommand);
    popup.RemoveById(kAddClusteredStorageCommand);
    popup.RemoveById(kAddToClusterCommand);
  }
  return true;
}

// The result does not tell whether something ran: the group manager, the cluster commands, adding
// a device and rebooting return false after their call.
bool SnapinHost::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  const HostID server = GetHostID();
  const int state = GetConnection().Get() != nullptr ? GetConnection()->GetState() : kDisconnected;
  // Refused here as well as greyed in the menu, since a command can arrive by another way.
  // kBarAddDeviceCommand is not in the array and needs its own test.
  if ((IsCommandOfConnected(commandId) || commandId == kBarAddDeviceCommand) && GreysCommandsOfConnected(state)) {
    return false;
  }
  if (commandId == kMoveToGeneralGroupCommand ||
      (commandId >= kMoveToGroupFirstCommand && commandId <= kMoveToGroupLastCommand)) {
    const int index = commandId == kMoveToGeneralGroupCommand ? 0 : static_cast<int>(commandId - kMoveToGroupFirstCommand);
    const SharedPtr<Group> group = GetConnectionsGroupsManager().GetServerGroupAt(index);
    // The group can be gone by the time the command arrives; nothing is moved then, and the
    // command still counts as handled.
    if (group.Get() != nullptr) controller->MoveHostToGroup(GetConnection(), group);
    return true;
  }
  switch (commandId) {
    case kDisconnectCommand: controller->DisconnectHost(server); return true;
    case kConnectCommand: controller->ConnectToHost(server, false, 1); return true;
    case kRemoveCommand: controller->RemoveHost(server); return true;
    case kGroupManagerCommand: controller->ManageGroups(1, server); return false;
    case kRemoveFromClusterCommand: controller->RemoveHostFromCluster(GetConnection(), false); return false;
    case kQuickAddDeviceCommand:
    case kAddDeviceCommand:
    case kBarAddDeviceCommand: {
      std::string target;
      const int result = commandId == kQuickAddDeviceCommand ? controller->FastAddDevice(server, target, {})
                                                             : controller->AddDevice(server, target, SharedPtr<WizardAddDeviceSettings>());
      // 1 hands back the name of a device on no target: no target to file or select.
      if (result == 0 && !target.empty()) FileAndSelectNewDeviceTarget(GetConnection(), target);
      return false;
    }
    case kAddEmptyTargetCommand:
    case kAddControlDeviceCommand: {
      const std::string target = commandId == kAddEmptyTargetCommand ? controller->RunAddEmptyTargetWizard(server, {})
                                                                     : controller->RunAddControlDeviceWizard(server, {});
      // An empty name means there is no new target. Otherwise the target is entered into its group
      // before the refresh, so that its row can be placed and selected.
      if (!target.empty()) {
        EnterTargetIntoGroup(server, {}, target);
        controller->RefreshHostAndSelectTarget(server, target);
      }
      return true;
    }
    case kRebootCommand: controller->RebootHost(server); return false;
    case kAddClusteredStorageCommand: controller->RunCreateClusteredStorageWizard(GetCluster(), GetConnection()); return false;
    case kAddToClusterCommand: {
      HostID added;
      controller->RunAddServerToClusterWizard(added, {}, GetConnection());
      return false;
    }
    case kRefreshCommand:
      // Below a cluster's server list the refresh covers all hosts and rebuilds the tree.
      // Elsewhere only this server is read, and its rows are updated only when that refresh
      // reports success.
      if (GetParentKind() == kClusterServersList) {
        controller->RefreshAllHosts();
        if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) tree->RebuildTree();
      } else if (controller->RefreshHost(server, true)) {
        controller->UpdateHostInTree(server);
      }
      return true;
    default: return false;
  }
}

// Delete is not among the commands held back by state, so it also works on a server that is not
// connected. Enter connects only from the disconnected state and does nothing in state 2 or 4.
void SnapinHost::OnKeyAction(int action) {
  if (action == kKeyDelete) {
    OnCommand(kRemoveCommand);
  } else if (action == kKeyEnter && GetConnection().Get() != nullptr && GetConnection()->GetState() == kDisconnected) {
    OnCommand(kConnectCommand);
  }
}
