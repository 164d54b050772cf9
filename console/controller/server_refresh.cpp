// The controller's refresh operations: one part of a server's state each, read with a few
// control commands on its main connection into the model. A transport failure is the lost
// connection, reported once per operation.
#include <string>
#include <vector>

#include "console/controller/advanced_option_table.h"
#include "console/controller/console_front_controller.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_events.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/target.h"
#include "console/model/vsa_server.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

constexpr int kTransportFailure = 1;  // the facade's result when the exchange broke off

SharedPtr<Connection> ConnectionOf(const HostID& server) {
  return GetConnectionsStorage().FindConnection(server);
}

}  // namespace

bool ConsoleFrontController::Delivered(const HostID& server, int result, unsigned channel) {
  if (result != kTransportFailure) return true;
  OnHostLoseConnection(server, true, channel);
  return false;
}

bool ConsoleFrontController::RefreshTargetsAndDevices(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetListTargets(server, &response, 0))) return false;
  if (!response.IsOK()) return true;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() != nullptr) {
    connection->SetTargets(response.GetXmlText());
    response.Reset();
    // The target list is stored: a failure of the device list is not reported. The request is
    // taken in one step, so one made while this list is on its way goes with the next.
    const bool rescan = pendingDeviceRescan_.exchange(false);
    if (LumivaneFacade::GetListDevice(server, &response, rescan, 0) == 0 && response.IsOK()) {
      connection->SetDevices(response.GetXmlText());
    }
  }
  return true;
}

bool ConsoleFrontController::RefreshPermissions(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetListPermissions(server, &response, 0))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (response.IsOK() && connection.Get() != nullptr) connection->SetPermissions(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshTargetStatistic(const HostID& server, const Target& target) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetTargetStatistic(server, &response, target.GetTargetId()))) {
    return false;
  }
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return true;
  for (const SharedPtr<Target>& known : *connection->GetTargets()) {
    if (known.Get() == &target || known->GetTargetId() == target.GetTargetId()) {
      connection->SetTargetStatistic(known, response.GetXmlText());
      break;
    }
  }
  return true;
}

bool ConsoleFrontController::RefreshServerInformation(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetServerInformation(server, &response, 0))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return false;
  if (response.IsOK()) connection->SetServerInformation(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshNumaInfo(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::QueryNumaInfo(server, &response))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return false;
  connection->SetNumaNodes(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshExpFeatures(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetExpFeaturesList(server, &response))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return false;
  connection->SetExpFeatures(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshISNSServers(const HostID& server) {
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetISNSServers(server, &response))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() != nullptr) connection->SetISNSServers(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshAdvancedOptions(const HostID& server) {
  AdvancedServerOptions options;
  for (const int id : kRefreshedServerOptions) {
    CLVResponse response;
    const std::string name = AdvancedServerOptions::GetWireName(id);
    if (!Delivered(server, LumivaneFacade::GetSrvOptionsParam(server, &response, name))) return false;
    options.ParseOptionReply(id, response.GetXmlText());
  }
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() != nullptr) connection->SetAdvancedServerOptions(options);
  return true;
}

bool ConsoleFrontController::RefreshControlAuthentication(const HostID& server) {
  using Getter = int (*)(const HostID&, CLVResponse*);
  static constexpr Getter kGetters[] = {
      LumivaneFacade::GetSrvCtrlLogin,          LumivaneFacade::GetSrvCtrlPassword,
      LumivaneFacade::GetSrvCtrlAuthMode,       LumivaneFacade::GetSrvCtrlCHAPServerName,
      LumivaneFacade::GetSrvCtrlCHAPServerSecret, LumivaneFacade::GetSrvCtrlCHAPClientName,
      LumivaneFacade::GetSrvCtrlCHAPClientSecret,
  };
  // Each reply keeps its place: a refused one leaves its entry empty, so no later value (a
  // secret) moves up into the place of another.
  std::vector<std::string> replies;
  for (const Getter get : kGetters) {
    CLVResponse response;
    if (!Delivered(server, get(server, &response))) return false;
    replies.push_back(response.IsOK() ? response.GetXmlText() : std::string());
  }
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() != nullptr) connection->SetControlAuthentication(replies);
  return true;
}

bool ConsoleFrontController::RefreshControlInterface(const HostID& server) {
  CLVResponse address;
  if (!Delivered(server, LumivaneFacade::GetSrvCtrlInterface(server, &address))) return false;
  CLVResponse port;
  if (!Delivered(server, LumivaneFacade::GetSrvCtrlInterfacePort(server, &port))) return false;
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() != nullptr) {
    connection->SetControlInterface({address.GetXmlText(), port.GetXmlText()});
  }
  return true;
}

bool ConsoleFrontController::RefreshACL(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return false;
  CLVResponse policy;
  if (!Delivered(server, LumivaneFacade::GetDefaultACLPolicy(server, &policy))) return false;
  CLVResponse rules;
  if (!Delivered(server, LumivaneFacade::GetACL(server, &rules, 0))) return false;
  connection->SetDefaultACLPolicy(policy.GetXmlText());
  connection->SetACLRules(rules.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshNetworkInterfaces(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return true;
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetNetworkInterfaces(server, &response, 0))) return false;
  connection->GetNetworkInterfaces()->SetInterfaces(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshPorts(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return false;
  CLVResponse noListen;
  if (!Delivered(server, LumivaneFacade::GetNoListenPorts(server, &noListen))) return false;
  CLVResponse active;
  if (!Delivered(server, LumivaneFacade::GetActivePorts(server, &active))) return false;
  CLVResponse listen;
  if (!Delivered(server, LumivaneFacade::GetListenPorts(server, &listen))) return false;
  connection->GetNetworkInterfaces()->SetPorts(active.GetXmlText(), noListen.GetXmlText(),
                                                listen.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshDefaultListenPort(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return true;
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetDefaultListenPort(server, &response))) return false;
  connection->GetNetworkInterfaces()->SetDefaultListenPort(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshEventRules(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr || connection->GetServerEvents().Get() == nullptr ||
      !connection->GetServerEvents()->IsLoaded()) {
    return false;
  }
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetEventActionsList(server, &response, 0))) return false;
  if (!response.IsOK()) return false;
  connection->SetEventRulesFromReply(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshLogFiles(const HostID& server) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr) return true;
  CLVResponse response;
  if (!Delivered(server, LumivaneFacade::GetLogList(server, &response))) return false;
  GetProcessManager().SetLastResponse(&response);
  if (response.IsOK()) connection->SetLogFiles(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshAppliance(const HostID& server,
                                              int (*get)(const HostID&, CLVResponse*),
                                              void (VSAServer::*load)(const std::string&)) {
  const SharedPtr<Connection> connection = ConnectionOf(server);
  if (connection.Get() == nullptr || connection->GetVSAServer().Get() == nullptr) return true;
  CLVResponse response;
  if (!Delivered(server, get(server, &response))) return false;
  GetProcessManager().SetLastResponse(&response);
  if (response.IsOK()) ((*connection->GetVSAServer()).*load)(response.GetXmlText());
  return true;
}

bool ConsoleFrontController::RefreshApplianceLogs(const HostID& server) {
  return RefreshAppliance(server, LumivaneFacade::GetVSALogsList, &VSAServer::LoadLogList);
}

bool ConsoleFrontController::RefreshApplianceDisksInfo(const HostID& server) {
  return RefreshAppliance(server, LumivaneFacade::GetVSAStorageDisksInfo, &VSAServer::UpdateMounts);
}

bool ConsoleFrontController::RefreshApplianceDisks(const HostID& server) {
  return RefreshAppliance(server, LumivaneFacade::GetVSAStorageDisks, &VSAServer::LoadDisks);
}

bool ConsoleFrontController::RefreshApplianceInterfaces(const HostID& server) {
  return RefreshAppliance(server, LumivaneFacade::GetVSAInterfacesList, &VSAServer::LoadNetworkInterfaces);
}

void ConsoleFrontController::SetDefaultStoragePoolPath(Connection& connection, const std::string& path) {
  const HostID server = connection.GetHostID();
  CLVResponse response;
  constexpr int kPool = ServerOptionId::kDefaultStoragePoolPath;
  const std::string name = AdvancedServerOptions::GetWireName(kPool);
  if (!Delivered(server, LumivaneFacade::SetSrvOptionsParam(server, &response, name, path, 0))) return;
  if (response.IsSucceeded()) connection.GetAdvancedServerOptions()->ParseOptionReply(kPool, response.GetXmlText());
}

void ConsoleFrontController::RefreshApplianceData(const HostID& server) {
  using Step = bool (ConsoleFrontController::*)(const HostID&);
  static constexpr Step kSteps[] = {
      &ConsoleFrontController::RefreshApplianceInterfaces,
      &ConsoleFrontController::RefreshApplianceDisks,
      &ConsoleFrontController::RefreshApplianceDisksInfo,
      &ConsoleFrontController::RefreshApplianceLogs,
  };
  for (Step step : kSteps) {
    if (!(this->*step)(server)) return;
    const SharedPtr<CLVResponse> reply = GetProcessManager().GetLastResponse();
    if (reply.Get() != nullptr && !reply->IsOK()) {
      GetNotificationManager().ShowServerCommandError(reply);
      return;
    }
  }
}
