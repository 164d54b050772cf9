/*
 * Runs four modal edits of how the console and a server reach each other. Each function follows
 * one path: ignore an empty connection, check the connection's state, show a dialog, and act only
 * on OK. The two client-side edits write straight into the Connection object. The two server-side
 * edits go through the controller, which sends the values and then reads the server's settings
 * back.
 */
#include "console/shell/management_interface_commands.h"

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/authentication_parameters_dialog.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/interface_parameters_dialog.h"
#include "console/model/connection.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/window/messages.h"

namespace {

// Only kConnected counts, so a connection in any other state is open to the client-side edits and
// closed to the server-side ones.
bool IsConnected(const Connection& connection) { return connection.GetState() == Connection::kConnected; }

// The refusal of a setting that the connection's state does not allow now.
void ShowCannotChange(const char* textKey, const char* detailsKey) {
  LocalizationManager& texts = GetLocalizationManager();
  GetNotificationManager().ShowErrorEx("", texts.GetText(textKey), texts.GetText(detailsKey), false, nullptr);
}

}  // namespace

void EditClientLocation(ConsoleFrontController& controller, const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  if (IsConnected(*connection)) {
    ShowCannotChange("IDS_ERR_MSG_HOST_LOCATION_CANNOT_BE_CHANGED",
                     "IDS_ERR_MSG_HOST_LOCATION_CANNOT_BE_CHANGED_DESCRIPTION");
    return;
  }
  // Taken before SetHostID below, because RenameHost needs the old id next to the new one.
  const HostID oldServer = connection->GetHostID();
  CHostNewAdd dialog(oldServer, ServerAuthentication(connection->GetAuthentication()),
                     "IDS_DLG_EDIT_CLIENT_HOST_CAPTION", true, false, false, CHostNewAdd::kStorageServers);
  if (dialog.DoModal() != ui::id::kOk) return;
  const HostID newServer = dialog.GetHostID();
  connection->SetHostID(newServer);
  connection->PropagateHostID();
  // Comes last, when the connection already carries the new id, so whatever follows the rename
  // finds the connection under newServer.
  controller.RenameHost(oldServer, newServer);
}

void EditClientAuthentication(const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  if (IsConnected(*connection)) {
    ShowCannotChange("IDS_ERR_MSG_HOST_AUTHENTICATION_CANNOT_BE_CHANGED",
                     "IDS_ERR_MSG_HOST_AUTHENTICATION_CANNOT_BE_CHANGED_DESCRIPTION");
    return;
  }
  AuthenticationParametersDialog dialog(connection->GetHostID(), "IDS_DLG_EDIT_CLIENT_INTERFACE_AUTH_CAPTION",
                                        AuthenticationParametersDialog::kClientLogin);
  if (dialog.DoModal() != ui::id::kOk) return;
  // Updates the connection's existing authentication record in place; a cancelled dialog has
  // returned before this point.
  connection->GetAuthentication()->Set(dialog.GetKind(), dialog.IsSecureChannel(), dialog.UseDefaultCredentials(),
                                       dialog.GetLocalName(), dialog.GetLocalSecret(), dialog.GetPeerName(),
                                       dialog.GetPeerSecret());
  // Only the local pair is saved as the login; the peer name and secret stay in the authentication
  // record alone.
  connection->SetLastLogin(dialog.GetLocalName(), dialog.GetLocalSecret());
}

void EditServerBinding(ConsoleFrontController& controller, const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  // The reverse of the client-side check: the new binding has to travel over the live connection.
  if (!IsConnected(*connection)) {
    ShowCannotChange("IDS_ERR_MSG_HOST_BINDING_INTERFACE_CANNOT_BE_CHANGED",
                     "IDS_ERR_MSG_HOST_BINDING_INTERFACE_CANNOT_BE_CHANGED_DESC");
    return;
  }
  const HostID server = connection->GetHostID();
  // A copy, so the comparison after the dialog uses the values the dialog started from, even if
  // the record is updated while it is open.
  const ServerControlInterface current = *connection->GetControlInterface();
  InterfaceParametersDialog dialog(server, current.GetAddress(), current.GetPort(),
                                   "IDS_DLG_EDIT_SRV_INTERFACE_LOCATION_CAPTION");
  if (dialog.DoModal() != ui::id::kOk) return;
  const WWTIPAddress address = dialog.GetAddress();
  const ZIZPortNumber port = dialog.GetPort();
  // Each value is compared on its own. If only the port changes, say from 5000 to 5001, the call
  // gets "" for the address and "5001" for the port. OK without an edit passes two empty texts,
  // and the binding is still read back.
  controller.SetServerControlInterface(server, address.IsEqual(current.GetAddress()) ? "" : address.GetValueText(),
                                       port.IsEqual(current.GetPort()) ? "" : port.GetValueText());
  controller.RefreshControlInterface(server);
}

void EditServerAuthentication(ConsoleFrontController& controller, const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  if (!IsConnected(*connection)) {
    ShowCannotChange("IDS_ERR_MSG_HOST_SERVER_AUTHENTICATION_CANNOT_BE_CHANGED",
                     "IDS_ERR_MSG_HOST_SERVER_AUTHENTICATION_CANNOT_BE_CHANGED_DESC");
    return;
  }
  const HostID server = connection->GetHostID();
  AuthenticationParametersDialog dialog(server, "IDS_DLG_EDIT_SRV_INTERFACE_AUTH_CAPTION",
                                        AuthenticationParametersDialog::kServerInterface);
  if (dialog.DoModal() != ui::id::kOk) return;
  // Sends the kind and both name and secret pairs, but not the secure channel and default
  // credentials flags that EditClientAuthentication stores. The connection's own login record is
  // not touched here.
  controller.SetServerControlAuthentication(server, dialog.GetKind(), dialog.GetLocalName(), dialog.GetLocalSecret(),
                                            dialog.GetPeerName(), dialog.GetPeerSecret());
  controller.RefreshControlAuthentication(server);
}
