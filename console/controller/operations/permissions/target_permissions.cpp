// A target's CHAP permissions on its server: the plug-ins are told of every change and may veto
// an addition, and a mirrored target's partners follow every change.
#include <string>

#include "console/controller/commands/wizard_command_parameters_builder.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/operations/permissions/mirrored_target.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

namespace {

// Plug-in events of a permission.
constexpr int kBeforeAdd = 1;
constexpr int kAfterAdd = 2;
constexpr int kAfterRemove = 6;

// The server's connection when it is connected; empty otherwise.
SharedPtr<Connection> ConnectedConnection(const HostID& server) {
  if (server.IsEmpty()) return {};
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr || connection->GetState() != 0) return {};
  return connection;
}

// The text of `key`, then a blank and `error` when there is one.
std::string WithExplanation(const char* key, const std::string& error) {
  std::string text = GetLocalizationManager().GetText(key);
  if (!error.empty()) text.append(" ").append(error);
  return text;
}

}  // namespace

bool ConsoleFrontController::NotifyPermission(int eventCode, const Connection& connection,
                                              const SharedPtr<Target>& target, Permission& permission) {
  ConsoleNotificationContext context(&connection, target.Get());
  ConsoleNotificationResult result;
  NotifyPlugins(eventCode, &context, static_cast<IPermission*>(&permission), &result);
  return result.GetGoOn();
}

bool ConsoleFrontController::AddPermission(HostID server, const SharedPtr<Target>& target,
                                           const SharedPtr<Permission>& permission) {
  return AddPermissionGiving(server, target, permission, nullptr);
}

bool ConsoleFrontController::AddPermissionGiving(const HostID& server, const SharedPtr<Target>& target,
                                                 const SharedPtr<Permission>& permission,
                                                 SharedPtr<Permission>* added) {
  const SharedPtr<Connection> connection = ConnectedConnection(server);
  if (connection.Get() == nullptr || permission.Get() == nullptr) return false;
  if (!NotifyPermission(kBeforeAdd, *connection, target, *permission)) return false;

  const ICHAPParameters& chap = permission->GetCHAPParameters();
  WizardCommandParametersBuilder command("addPermission");
  command.AddParameter("target", target.Get() != nullptr ? target->GetName() : std::string());
  command.AddParameter("targetName", chap.GetLocalName());
  command.AddParameter("targetSecret", chap.GetLocalSecret());
  command.AddParameter("peerName", chap.GetPeerName());
  command.AddParameter("peerSecret", chap.GetPeerSecret());
  CLVResponse reply;
  if (!Delivered(server, LumivaneFacade::SendCommand(server, &reply, command.GetCommandText()))) return false;
  if (!reply.IsOK()) {
    ::GetNotificationManager().ShowErrorEx(
        "", GetLocalizationManager().GetText("IDS_DLG_PERMISSION_MSG_PERMISSION_ADDING_ERROR"),
        reply.GetDescription(), false, nullptr);
    return false;
  }
  SharedPtr<Permission> created(new Permission(reply.GetParam("Id"), reply.GetParam("target"), permission->GetData()));
  if (added != nullptr) *added = created;

  if (const SharedPtr<Device> mirrored = MirroredDeviceOf(target); mirrored.Get() != nullptr) {
    std::string error;
    if (ApplyChapToPartners(server, mirrored, *permission, error)) return true;
    RemovePermission(server, target, created, true, true, false);
    ::GetNotificationManager().ShowError(
        "", WithExplanation("IDS_ERR_MSG_FAILED_ADD_PERMISSION_TO_HA_PARTNERS", error), nullptr);
    return false;
  }
  if (!NotifyPermission(kAfterAdd, *connection, target, *created)) {
    RemovePermission(server, target, created, true, true, false);
    return false;
  }
  return true;
}

bool ConsoleFrontController::RemovePermission(HostID server, const SharedPtr<Target>& target,
                                              const SharedPtr<Permission>& permission, bool force, bool notify,
                                              bool accessHeld) {
  return RemovePermissionLeaving(server, target, permission, force, notify, accessHeld, {});
}

bool ConsoleFrontController::RemovePermissionLeaving(const HostID& server, const SharedPtr<Target>& target,
                                                     const SharedPtr<Permission>& permission, bool force,
                                                     bool notify, bool accessHeld,
                                                     const SharedPtr<Permission>& partnersKeep) {
  if (server.IsEmpty() || permission.Get() == nullptr) return false;
  // Taken and handed back at once: the command then waits for no refresh that is running.
  if (!accessHeld) ConsoleAutoExclusiveAccessLock(this).Release();
  const SharedPtr<Connection> connection = ConnectedConnection(server);
  if (connection.Get() == nullptr) return false;

  WizardCommandParametersBuilder command("removePermission");
  command.AddParameter("permission", permission->GetPermissionID());
  command.AddParameter("force", force ? "yes" : "no");
  CLVResponse reply;
  if (!Delivered(server, LumivaneFacade::SendCommand(server, &reply, command.GetCommandText()))) return false;
  if (!reply.IsOK()) {
    ::GetNotificationManager().ShowErrorEx(
        "", GetLocalizationManager().GetText("IDS_DLG_PERMISSION_MSG_PERMISSION_REMOVING_ERROR"), reply.GetDescription(), false,
        nullptr);
    return false;
  }

  const SharedPtr<Device> mirrored = MirroredDeviceOf(target);
  if (mirrored.Get() == nullptr) {
    if (notify) NotifyPermission(kAfterRemove, *connection, target, *permission);
    return true;
  }
  // The partners keep the credentials the caller names (an edit's new permission, whose secret
  // the console holds), else none: the server lists the other permissions' secrets as stars,
  // and the partners' links prove themselves with the mirror's own link secret, not with a
  // permission of the target.
  SharedPtr<Permission> remaining = partnersKeep;
  if (remaining.Get() == nullptr) remaining = SharedPtr<Permission>(new Permission());
  std::string error;
  if (!ApplyChapToPartners(server, mirrored, *remaining, error)) {
    ::GetNotificationManager().ShowError(
        "", WithExplanation("IDS_ERR_MSG_FAILED_REMOVE_PERMISSION_FROM_HA_PARTNERS", error), nullptr);
  }
  return true;
}

bool ConsoleFrontController::EditPermission(HostID server, const SharedPtr<Target>& target,
                                            const SharedPtr<Permission>& permission) {
  SharedPtr<Permission> added;
  if (!AddPermissionGiving(server, target, permission, &added)) return false;
  // The partners already hold the new credentials; removing the old identifier leaves them so.
  return RemovePermissionLeaving(server, target, permission, true, true, false, added);
}

void ConsoleFrontController::RemoveTargetPermissions(const HostID* server, const SharedPtr<Target>& target) {
  if (server == nullptr || target.Get() == nullptr) return;
  RemoveEachPermission(*server, target);
  RefreshHost(*server, true);
}

void ConsoleFrontController::RemoveEachPermission(const HostID& server, const SharedPtr<Target>& target) {
  // A server takes a removed target's permissions along; one that kept them lists them still,
  // and only what it lists now is removed.
  RefreshPermissions(server);
  const Target::Permissions permissions = *target->GetPermissions();
  for (const SharedPtr<Permission>& permission : permissions) {
    RemovePermission(server, target, permission, false, false, true);
    RefreshPermissions(server);
  }
}
