// A server's control interface (address and port) and the authentication it asks of control
// logins. Each command goes only after the one before it got through and was taken: a refusal
// is shown and ends the change, so a setting the server refused halfway (a secret after an
// accepted CHAP mode) cannot leave the console locked out unseen.
#include <string>
#include <utility>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/connections_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

// The basic-mode password that means "unchanged"; never sent.
constexpr char kUnchangedPassword[] = "********************";

using Setter = ConsoleFrontController::ControlSetter;

}  // namespace

void ConsoleFrontController::SendControlSettings(const HostID& server,
                                                 const std::vector<std::pair<Setter, std::string>>& steps) {
  for (const auto& [set, value] : steps) {
    CLVResponse reply;
    // A value refused before it was sent is a refusal like the server's own, not a lost server.
    if (!Delivered(server, set(server, &reply, value))) return;
    if (!reply.IsOK() || !reply.IsSucceeded()) {
      ::GetNotificationManager().ShowErrorEx(
          "", GetLocalizationManager().GetText("IDS_ERR_MSG_SERVER_CONTROL_SETTING_REFUSED"), reply.GetDescription(),
          false, nullptr);
      return;
    }
  }
}

void ConsoleFrontController::SetServerControlInterface(HostID server, const std::string& address,
                                                       const std::string& port) {
  if (GetConnectionsStorage().FindConnection(server).Get() == nullptr) return;
  std::vector<std::pair<Setter, std::string>> steps;
  if (!address.empty()) steps.emplace_back(&LumivaneFacade::SetSrvCtrlInterface, address);
  if (!port.empty()) steps.emplace_back(&LumivaneFacade::SetSrvCtrlInterfacePort, port);
  SendControlSettings(server, steps);
}

void ConsoleFrontController::SetServerControlAuthentication(HostID server, int mode, const std::string& name,
                                                            const std::string& secret, const std::string& peerName,
                                                            const std::string& peerSecret) {
  if (GetConnectionsStorage().FindConnection(server).Get() == nullptr || mode < 0 || mode > 3) return;
  std::vector<std::pair<Setter, std::string>> steps;
  auto add = [&](Setter set, const std::string& value) {
    if (!value.empty()) steps.emplace_back(set, value);
  };
  switch (mode) {
    case 0:  // anonymous
      steps.emplace_back(&LumivaneFacade::SetSrvCtrlAuthMode, "simple");
      steps.emplace_back(&LumivaneFacade::SetSrvCtrlLogin, "");
      steps.emplace_back(&LumivaneFacade::SetSrvCtrlPassword, "");
      break;
    case 1:  // login name and password
      steps.emplace_back(&LumivaneFacade::SetSrvCtrlAuthMode, "simple");
      add(&LumivaneFacade::SetSrvCtrlLogin, name);
      if (secret != kUnchangedPassword) add(&LumivaneFacade::SetSrvCtrlPassword, secret);
      break;
    default:  // CHAP, and for 3 mutual CHAP
      steps.emplace_back(&LumivaneFacade::SetSrvCtrlAuthMode, "chap");
      add(&LumivaneFacade::SetSrvCtrlCHAPServerName, name);
      add(&LumivaneFacade::SetSrvCtrlCHAPServerSecret, secret);
      if (mode == 3) {
        add(&LumivaneFacade::SetSrvCtrlCHAPClientName, peerName);
        add(&LumivaneFacade::SetSrvCtrlCHAPClientSecret, peerSecret);
      }
      break;
  }
  SendControlSettings(server, steps);
}
