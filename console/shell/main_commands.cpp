/*
 * Answers two questions about a menu or toolbar command for one snapshot of the selection: what
 * state it shows, and what happens when it runs. UpdateMainCommand and RunMainCommand each switch
 * on the command id, test the context through the same small helpers, and pass ids they don't know
 * to the add-device commands. The conditions for running are often looser than those for enabling,
 * so a change to one switch usually calls for a look at the other. Apart from the two debug
 * switches, the actions are handed on to the controller, the settings functions, help or a
 * companion program.
 */
#include "console/shell/main_commands.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "console/shell/add_device_commands.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/controls/help_and_tools.h"
#include "console/shell/management_interface_commands.h"
#include "console/shell/server_addition.h"
#include "platform/ui/window/command_update.h"

namespace sc = shell_command;

namespace {

// Null both when nothing is selected and when the selected item has no connection, so callers need
// one test only. The pointer carries no ownership; SelectedConnection is the variant that shares
// it.
const Connection* ConnectionOf(const MainCommandContext& context) {
  return context.selected.Get() == nullptr ? nullptr : context.selected->GetConnection().Get();
}

// True in whatever state the connection is, so a server that is not connected can still be
// removed.
bool HasConnection(const MainCommandContext& context) { return ConnectionOf(context) != nullptr; }

bool IsConnected(const MainCommandContext& context) {
  const Connection* connection = ConnectionOf(context);
  return connection != nullptr && connection->GetState() == Connection::kConnected;
}

// Not the negation of IsConnected: without a connection both are false, so with nothing selected
// Connect and Disconnect are both disabled.
bool IsNotConnected(const MainCommandContext& context) {
  const Connection* connection = ConnectionOf(context);
  return connection != nullptr && connection->GetState() == Connection::kNotConnected;
}

// The returned share keeps the connection alive until the call it is passed to has returned.
SharedPtr<Connection> SelectedConnection(const MainCommandContext& context) {
  return context.selected.Get() == nullptr ? SharedPtr<Connection>() : context.selected->GetConnection();
}

// 0 stands for no selection, which lets callers switch on the kind without testing the item first.
int KindOf(const MainCommandContext& context) {
  return context.selected.Get() == nullptr ? 0 : context.selected->GetKind();
}

// Remove Server on the toolbar: any selected item but the folders that hold no server.
bool IsRemovableServerSelection(const MainCommandContext& context) {
  // The list names the exclusions, so a new item kind counts as removable until it is added here.
  // Kind 4200 gives false, while a kind not listed gives true even if its item has no connection.
  switch (KindOf(context)) {
    case 0:
    case SnapinItem::kServersRoot:
    case SnapinItem::kServerGroup:
    case SnapinItem::kBackupRoot:
    case 4200:  // a storage pool
    case 6200:  // the archives
    case SnapinItem::kClustersRoot:
      return false;
    default:
      return true;
  }
}

}  // namespace

// True means that the command was recognised here, whether it ended up enabled or not. For other
// ids the answer of UpdateDeviceKindCommand is passed on.
bool UpdateMainCommand(ui::CommandUpdate& update, const MainCommandContext& context) {
  switch (update.id()) {
    case sc::kRemoveServer:
      update.Enable(HasConnection(context));
      return true;
    case sc::kConnectServer:
    case sc::kToolbarConnect:
    case sc::kClientLocation:
    case sc::kClientAuthentication:
      // The client-side settings can be opened only while the server is not connected; the
      // server-side ones in the next group need a connected server.
      update.Enable(IsNotConnected(context));
      return true;
    case sc::kDisconnectServer:
    case sc::kToolbarDisconnect:
    case sc::kServerBinding:
    case sc::kServerAuthentication:
    case sc::kToolbarAddDevice:
    case sc::kToolbarAddDeviceAdvanced:
    case sc::kOtherAddEmptyTarget:
    // The target rule: a selected item of a connected server.
    case sc::kAddEmptyTarget:
    case sc::kAddDevice:
    case sc::kTargetGroups:
    case sc::kRefresh:
      update.Enable(IsConnected(context));
      return true;
    case sc::kRemoveTarget:
      // Both parts are needed: a row selected on the targets page does not enable the command once
      // the server is no longer connected.
      update.Enable(IsConnected(context) && context.targetSelectedOnPage);
      return true;
    case sc::kRemoveDevice:
      update.Enable(IsConnected(context) && context.deviceSelectedOnPage);
      return true;
    case sc::kToolbarRemoveServer:
      // Goes by the item's kind, whereas the menu's kRemoveServer goes by its connection, so the
      // two can differ for one selection. RunMainCommand treats both alike and acts only if there
      // is a connection.
      update.Enable(IsRemovableServerSelection(context));
      return true;
    case sc::kApplianceBuilder:
    case sc::kToolbarApplianceBuilder:
      update.Enable(GetConfigurationManager().IsQuorvelInstalled());
      return true;
    case sc::kNasTool:
    case sc::kToolbarNasTool:
      update.Enable(GetConfigurationManager().IsBrindlemoorInstalled());
      return true;
    case sc::kConverter:
    case sc::kToolbarConverter:
      update.Enable(GetConfigurationManager().IsPellucorInstalled());
      return true;
    case sc::kDebugLogging:
      // Sets the check mark only; the enabled state is left as it was.
      update.SetCheck(GetLogManager().IsTraceEnabled() ? 1 : 0);
      return true;
    case sc::kReplicationManagerForRam:
      update.SetCheck(GetConfigurationManager().GetApplicationOptions().IsReplicationManagerForRamAllowed() ? 1 : 0);
      return true;
    default:
      return UpdateDeviceKindCommand(update, context);
  }
}

// True also when a guard skips the action, so the result says who owns the command and not whether
// anything was done. The guards matter because several ids handled here, such as kTreeConnect,
// have no case in UpdateMainCommand that would disable them.
bool RunMainCommand(int command, const MainCommandContext& context, ConsoleFrontController& controller,
                    ui::Window* parent) {
  const bool selected = context.selected.Get() != nullptr;
  switch (command) {
    case sc::kAddServer:
    case sc::kToolbarAddServer:
    case sc::kTreeAddServer:
      if (selected) AddServersWithDialog(controller, parent);
      return true;
    case sc::kRemoveServer:
    case sc::kToolbarRemoveServer:
    case sc::kTreeRemoveServer:
      if (HasConnection(context)) controller.RemoveSelectedHost();
      return true;
    case sc::kConnectServer:
    case sc::kToolbarConnect:
    case sc::kTreeConnect:
      // Tests for a connection but not for its state, so the controller is also called for a
      // server that is already connected.
      if (HasConnection(context)) controller.ConnectSelectedServer();
      return true;
    case sc::kDisconnectServer:
    case sc::kToolbarDisconnect:
    case sc::kTreeDisconnect:
      if (HasConnection(context)) controller.DisconnectSelectedHost();
      return true;
    case sc::kClientLocation:
      EditClientLocation(controller, SelectedConnection(context));
      return true;
    case sc::kClientAuthentication:
      EditClientAuthentication(SelectedConnection(context));
      return true;
    case sc::kServerBinding:
      EditServerBinding(controller, SelectedConnection(context));
      return true;
    case sc::kServerAuthentication:
      EditServerAuthentication(controller, SelectedConnection(context));
      return true;
    case sc::kServerGroups:
      // The first argument picks the groups to manage: 0 for server groups, 1 for target groups.
      // The id is a default one, not taken from the selection.
      controller.ManageGroups(0, HostID());
      return true;
    case sc::kTargetGroups:
      controller.ManageGroups(1, HostID());
      return true;
    case sc::kTreeNewServerGroup:
      controller.CreateHostGroup();
      return true;
    case sc::kRemoveTarget:
    case sc::kToolbarRemoveTarget:
    case sc::kTreeRemoveTarget:
      if (selected) controller.RemoveSelectedTargets(false);
      // The flag tells a plain removal (false) from the forced one of the tree's menu (true).
      return true;
    case sc::kTreeForceRemoveTarget:
      controller.RemoveSelectedTargets(true);
      return true;
    case sc::kRemoveDevice:
    case sc::kToolbarRemoveDevice:
      controller.RemoveSelectedDevice(true);
      return true;
    case sc::kRefresh:
    case sc::kToolbarRefresh:
      if (selected) controller.RefreshSelectedItem();
      return true;
    case sc::kRefreshKey: {
      const int kind = KindOf(context);
      // The key is narrower than kRefresh, which accepts any selected item. With the archives
      // (kind 6200) selected and no connection, the key does nothing, yet still counts as handled.
      if (HasConnection(context) || kind == SnapinItem::kServersRoot || kind == SnapinItem::kServerGroup) {
        controller.RefreshSelectedItem();
      }
      return true;
    }
    case sc::kHelpTopics:
    case sc::kToolbarHelp:
    case sc::kHelpKey:
      OpenHelp(context.selected.Get());
      return true;
    case sc::kApplianceBuilder:
    case sc::kToolbarApplianceBuilder:
      StartCompanionTool(GetConfigurationManager().GetQuorvelPath());
      return true;
    case sc::kNasTool:
    case sc::kToolbarNasTool:
      StartCompanionTool(GetConfigurationManager().GetBrindlemoorPath());
      return true;
    case sc::kConverter:
    case sc::kToolbarConverter:
      StartCompanionTool(GetConfigurationManager().GetPellucorPath());
      return true;
    case sc::kDebugLogging:
      // Flips the same state that UpdateMainCommand reads for the check mark, so the mark follows
      // at the next update.
      GetLogManager().SetTraceEnabled(!GetLogManager().IsTraceEnabled());
      return true;
    case sc::kReplicationManagerForRam: {
      // Must stay a reference: the setter has to change the manager's own options, not a copy.
      OptionsApplication& options = GetConfigurationManager().GetApplicationOptions();
      options.SetReplicationManagerForRamAllowed(!options.IsReplicationManagerForRamAllowed());
      return true;
    }
    default:
      // The add-device commands come last, so an id with a case above never reaches them.
      return RunAddDeviceCommand(command, context, controller);
  }
}
