// Logging off a server while keeping it in the tree, removing a server from the console, and the
// announcement of every change of a connection's state.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/update_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kStatePopupMs = 4000;

}  // namespace

void ConsoleFrontController::DisconnectHost(const HostID& server) {
  // The background refresh must not talk to the server between its log-off and the model's
  // update.
  ConsoleAutoExclusiveAccessLock exclusive(this);
  if (server.IsEmpty()) return;
  GetUpdateManager().ClearReplyDigests(server.GetValueText());
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr ||
      connection->GetState() != Connection::kConnected) {
    return;
  }
  CLVResponse reply;
  LumivaneFacade::Exit(server, &reply);
  // Only the log-off's answer counts: a server that did not confirm it stays connected.
  if (LumivaneFacade::Logoff(server, &reply, 0) != 0 || !reply.IsOK()) return;
  GetConnectionsStorage().SetConnectionState(server, Connection::kNotConnected, "", "");
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->UpdateHostItem(server);
    const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server);
    if (cluster.Get() != nullptr) tree->UpdateClusterHostItem(cluster, server);
  }
  AddHostItem(server);
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    ShowItemInDetailsView(tree->GetSelectedItem());
  }
}

void ConsoleFrontController::DisconnectSelectedHost() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<Connection> selected =
      tree != nullptr ? tree->GetSelectedConnection() : SharedPtr<Connection>();
  DisconnectHost(selected.Get() != nullptr ? selected->GetHostID() : HostID());
}

void ConsoleFrontController::RemoveHost(const HostID& server) {
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr) {
    return;
  }
  const std::string question =
      GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_HOST", server.GetValueText());
  if (GetNotificationManager().AskYesNo("", question, nullptr) != ui::id::kYes) return;
  // The cluster goes first: the server's own cluster options can be emptied only while it is
  // still logged in. A write that fails is shown, and the removal goes on.
  RemoveHostFromCluster(connection, true);
  if (connection->GetState() == Connection::kConnected) {
    CLVResponse reply;
    LumivaneFacade::Exit(server, &reply);
    LumivaneFacade::Logoff(server, &reply, 0);
  }
  GetConnectionsGroupsManager().RemoveConnectionFromGroups(connection);
  GetConnectionsStorage().RemoveConnection(server);
  OnHostRemoved(server);
}

void ConsoleFrontController::RemoveSelectedHost() {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<Connection> selected =
      tree != nullptr ? tree->GetSelectedConnection() : SharedPtr<Connection>();
  if (selected.Get() != nullptr) RemoveHost(selected->GetHostID());
}

void ConsoleFrontController::OnConnectionStateChanged(const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return;
  const HostID server = connection->GetHostID();
  const char* key = "IDS_MSG_NTF_HOST_HASBEEN_CONNECTED";
  if (connection->GetState() != Connection::kConnected) {
    AddHostItem(server);
    key = "IDS_MSG_NTF_HOST_HASBEEN_DISCONNECTED";
  }
  GetNotificationManager().ShowInformationPopup(
      GetLocalizationManager().FormatText(key, server.GetValueText()), kStatePopupMs);
}
