// The appliance's service channel: opening it on the connections options' port and logging in
// on it, after a server login and on its own, and what the appliance model records of it.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/chap_authentication_descriptor.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/model/vsa_server.h"
#include "console/services/options/options_connections.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// The credentials of a login on the service channel.
struct ApplianceChannelLogin {
  std::string name;
  std::string secret;
  std::string peerName;
  std::string peerSecret;
  bool chap = false;
  bool secure = false;
};

// Opens the server's service channel on the options' port; whether it opened with an OK answer.
bool OpenApplianceChannel(const HostID& server) {
  CLVResponse channelReply;
  const std::uint16_t port =
      GetConfigurationManager().GetConnectionsOptions().GetServiceChannelPort().GetPort();
  return LumivaneFacade::ConnectServiceChannel(server, &channelReply, port) == 0 &&
         channelReply.IsOK();
}

// The login on the open service channel into `reply`; the facade's result (0: accepted).
int LogInApplianceChannel(const HostID& server, CLVResponse& reply,
                          const ApplianceChannelLogin& login) {
  return LumivaneFacade::LoginServiceChannel(server, &reply, login.name, login.secret,
                                             login.peerName, login.peerSecret, login.chap,
                                             login.secure);
}

}  // namespace

void ConsoleFrontController::ConnectApplianceControlChannel(Connection& connection,
                                                            CLVResponse& reply,
                                                            const std::string& loginName,
                                                            const std::string& password) {
  ApplianceChannelLogin login;
  const SharedPtr<ServerAuthentication> authentication = connection.GetAuthentication();
  if (authentication.Get() != nullptr && authentication->IsChap()) {
    const CHAPAuthenticationDescriptor& chap = authentication->GetCHAPDescriptor();
    login = {chap.GetLocalName(), chap.GetLocalSecret(), chap.GetPeerName(),
             chap.GetPeerSecret(), true, authentication->IsSecure()};
  } else if (authentication.Get() != nullptr &&
             authentication->GetType() == ServerAuthentication::kBasic) {
    login.name = loginName;
    login.secret = password;
  }
  const HostID server = connection.GetHostID();
  const bool loggedIn =
      OpenApplianceChannel(server) && LogInApplianceChannel(server, reply, login) == 0;
  // The server stays connected either way; the appliance's pages show it as logged off.
  connection.GetVSAServer()->SetLoggedIn(loggedIn ? 1 : 0);
  if (loggedIn) RefreshApplianceData(server);
}

bool ConsoleFrontController::ConnectApplianceChannel(const HostID& server, int loginMode,
                                                     const std::string& loginName,
                                                     const std::string& password) {
  if (!OpenApplianceChannel(server)) return false;
  // A mode other than the two logins sends none: the open channel is all there is.
  int result = 0;
  if (loginMode == kApplianceLoginAnonymous || loginMode == kApplianceLoginGiven) {
    ApplianceChannelLogin login;
    if (loginMode == kApplianceLoginGiven) {
      login.name = loginName;
      login.secret = password;
    }
    CLVResponse reply;
    result = LogInApplianceChannel(server, reply, login);
  }
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr ||
      connection->GetVSAServer().Get() == nullptr) {
    return false;
  }
  connection->GetVSAServer()->SetLoggedIn(result == 0 ? 1 : 0);
  if (result != 0) return false;
  RefreshApplianceData(server);
  return true;
}
