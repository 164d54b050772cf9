/*
 * Asks the front controller and the configuration what the add-server pages need to know about a
 * server. A page first tests a login, then saves it on the connection and connects with it, and
 * after that the server's networks can be compared with those of the cluster. Nothing is kept here
 * between calls. A null controller or connection ends as an ordinary failure result.
 */
#include "console/wizards/coded/add_server/server_admission.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/model/cluster.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/network_interface_address.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_connections.h"

bool CheckServerNetworks(const SharedPtr<Connection>& connection, const SharedPtr<Cluster>& cluster,
                         std::string& missing) {
  missing.clear();
  // Nothing was compared in this case: the result is false and `missing` stays empty.
  if (connection.Get() == nullptr || cluster.Get() == nullptr) return false;
  NetworkInterfaceAddresses interfaces;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetHostNetworkInterfaces(connection->GetHostID(), nullptr, interfaces);
  }
  // Without a controller the interface list is still empty here, and the cluster is asked all the
  // same.
  return cluster->CheckServerNetworks(&interfaces, missing);
}

int TestLogin(const SharedPtr<Connection>& connection, const HostLoginData& login) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || connection.Get() == nullptr) return 1;
  int failure = 0;
  if (controller->TestHostConnection(connection->GetHostID(), login, failure)) return 0;
  // Any failure code but 2 becomes 1, including the initial 0 when the call reports no reason.
  return failure == 2 ? 2 : 1;
}

HostLoginData DefaultLogin() {
  const OptionsConnections& options = GetConfigurationManager().GetConnectionsOptions();
  HostLoginData login;
  login.name = options.GetDefaultLoginName();
  login.secret = options.GetDefaultPassword();
  return login;
}

std::string MissingNetworksText(const std::string& missing, const Cluster& cluster) {
  return GetLocalizationManager().FormatText("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_ERR_SERVER_IN_ANOTHER_SUBNETWORK",
                                             missing, cluster.GetChannelsText(";"));
}

bool ConnectSaved(const SharedPtr<Connection>& connection) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || connection.Get() == nullptr) return false;
  controller->ConnectToHost(connection->GetHostID(), true, 1);
  // Success is read from the connection's state, not from the connect call.
  return connection->GetState() == Connection::kConnected;
}
