#include "console/wizards/controls/device_creation_from_list.h"

#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/host_login_data.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/network/address_text.h"

namespace {

constexpr int kRefusedLogin = 104;

// The remote server as its parameters name it: an IPv4 address other than 0.0.0.0 is the
// address, any other text the host name.
HostID RemoteServer(const OperationRemoteHostParameters& host, const IConsoleExecutionContext& context) {
  const std::string text = context.GetParameterValue(host.hostName);
  const std::string port = context.GetParameterValue(host.port);
  if (IsIPv4AddressStrict(text) && text != "0.0.0.0") return HostID("", text, port);
  return HostID(text, "", port);
}

void ShowLoginFailure(bool loginDataRefused, const HostID& server) {
  LocalizationManager& texts = GetLocalizationManager();
  const std::string caption = texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED");
  const std::string text = loginDataRefused
                               ? texts.GetText("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA")
                               : texts.FormatText("IDS_MSG_ERR_HOST_LUMI_VANE_SERVICE_NOT_FOUND",
                                                  server.GetValueText());
  GetNotificationManager().ShowError(caption, text, nullptr);
}

// Logs in on the temporary connection of `server` with the named login; false, with the
// failure shown, when the server did not take it.
bool LogInTemporarily(WizardPageControl& list, const OperationRemoteHostParameters& remoteHost,
                      WizardExecutionContext& context, const HostID& server,
                      const SharedPtr<ServerAuthentication>& authentication, Connection& connection) {
  const int type = remoteHost.GetAuthenticationType(context);
  if (type < 0 || type > OperationRemoteHostParameters::kMutualChap) {
    // A login of no known kind is never taken for a logged-in server.
    ShowLoginFailure(true, server);
    return false;
  }
  CLVResponse reply;
  const std::string user = context.GetParameterValue(remoteHost.userName);
  const std::string password = context.GetParameterValue(remoteHost.password);
  std::unique_ptr<WaitLoginDialog> login;
  if (type == 0 || type == OperationRemoteHostParameters::kBasic) {
    login = std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, list.GetPage(), server, &reply,
                                              type == 0 ? std::string() : user, type == 0 ? std::string() : password);
  } else {
    login = std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, list.GetPage(), server, &reply,
                                              authentication);
  }
  login->DoModal();
  if (login->GetResult() != 0 || !reply.IsOK()) {
    // A server that did not take the login gets no wizard: its pages would only fail on it.
    ShowLoginFailure(reply.GetCode() == kRefusedLogin, server);
    return false;
  }
  GetConnectionsStorage().SetConnectionState(server, 0, user, password);
  connection.SetLastLogin(user, password);
  connection.SetIdentificationText(login->GetIdentificationText());
  if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshHost(server, true);
  return true;
}

}  // namespace

std::vector<SharedPtr<Device>> ListServerDevices(const OperationRemoteHostParameters* remoteHost,
                                                 WizardExecutionContext& context, const HostID& server) {
  std::vector<SharedPtr<Device>> devices;
  if (remoteHost != nullptr) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      const HostLoginData login = remoteHost->GetLoginData(context);
      controller->GetDevicesWithLogin(remoteHost->GetHost(context), &login, devices);
    }
    return devices;
  }
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr || connection->GetState() != 0) return devices;
  const SharedPtr<Connection::Devices> listed = connection->GetDevices();
  if (listed.Get() != nullptr) devices.assign(listed->begin(), listed->end());
  return devices;
}

bool CreateDeviceFromList(WizardPageControl& list, const OperationRemoteHostParameters* remoteHost,
                          const SharedPtr<WizardAddDeviceSettings>& settings, std::string& name) {
  WizardExecutionContext* context = list.GetExecutionContext();
  ConsoleFrontController* controller = GetFrontController();
  if (context == nullptr || controller == nullptr) return false;
  const HostID server = remoteHost != nullptr ? RemoteServer(*remoteHost, *context) : context->GetHostID();
  ConnectionsStorage& connections = GetConnectionsStorage();
  const SharedPtr<Connection> known = connections.FindConnection(server);
  const bool temporary = remoteHost != nullptr && (known.Get() == nullptr || known->GetState() != 0);
  if (temporary) {
    const SharedPtr<ServerAuthentication> authentication = remoteHost->GetAuthentication(*context);
    CLVResponse reply;
    std::string greeting;
    LumivaneFacade::ConnectAndCheck(server, &reply, &greeting);
    connections.AddConnection(server, authentication, "", LumivaneProductDescriptor::ParseIdentification(greeting),
                              false);
    const SharedPtr<Connection> connection = connections.FindConnection(server);
    if (connection.Get() == nullptr) {
      GetLogManager().LogError(0, "FAILED! Faked(invisible) connection doesn't found");
      return false;
    }
    if (!LogInTemporarily(list, *remoteHost, *context, server, authentication, *connection)) {
      LumivaneFacade::Logoff(server, &reply);
      connections.RemoveConnection(server);
      return false;
    }
  }
  std::string created;
  const bool made = controller->AddDevice(server, created, settings) == 1 && !created.empty();
  if (made) name = created;
  if (temporary) {
    CLVResponse reply;
    if (LumivaneFacade::Logoff(server, &reply) == 0 && reply.IsOK()) connections.SetConnectionState(server, 1, "", "");
    connections.RemoveConnection(server);
  }
  return made;
}
