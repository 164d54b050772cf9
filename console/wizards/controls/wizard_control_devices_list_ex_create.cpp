// The extended device list's creation of a device: a login to a remote server for the time of
// the add-device wizard when the console has no working connection to it, then the wizard.
#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/operations/operation_remote_host_parameters.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"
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

void ShowLoginFailure(const CLVResponse& reply, const HostID& server) {
  LocalizationManager& texts = GetLocalizationManager();
  const std::string caption = texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED");
  const std::string text = reply.GetCode() == kRefusedLogin
                               ? texts.GetText("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA")
                               : texts.FormatText("IDS_MSG_ERR_HOST_LUMI_VANE_SERVICE_NOT_FOUND",
                                                  server.GetValueText());
  GetNotificationManager().ShowError(caption, text, nullptr);
}

// The add-device wizard's settings: the three kinds a free device of the list can be made of,
// straight on the kinds' pages.
SharedPtr<WizardAddDeviceSettings> CreationSettings() {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->AddDevice("REZ", "", "stepCreateIBVID");
  settings->AddDevice("lsfs", "", "stepCreateDDDiskLFS");
  settings->AddDevice("Quillmont", "", "stepCreateDiskBrige");
  settings->showDeviceGroupPage = false;
  settings->showWelcomePage = false;
  settings->useSystemGroups = false;
  settings->showSelectTargetPage = false;
  settings->wizardRulesOnly = false;
  return settings;
}

}  // namespace

bool WizardControlDevicesListEx::CreateDevice(std::string& name) {
  WizardExecutionContext* context = GetExecutionContext();
  ConsoleFrontController* controller = GetFrontController();
  if (context == nullptr || controller == nullptr) return false;
  const bool remote = remoteHost_.Get() != nullptr;
  const HostID server = remote ? RemoteServer(*remoteHost_, *context) : context->GetHostID();
  ConnectionsStorage& connections = GetConnectionsStorage();
  const SharedPtr<Connection> known = connections.FindConnection(server);
  const bool temporary = remote && (known.Get() == nullptr || known->GetState() != 0);
  if (temporary) {
    const SharedPtr<ServerAuthentication> authentication = remoteHost_->GetAuthentication(*context);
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
    reply.Reset();
    const int type = remoteHost_->GetAuthenticationType(*context);
    const std::string user = context->GetParameterValue(remoteHost_->userName);
    const std::string password = context->GetParameterValue(remoteHost_->password);
    std::unique_ptr<WaitLoginDialog> login;
    if (type == 0 || type == OperationRemoteHostParameters::kBasic) {
      login = std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, GetPage(), server, &reply,
                                                type == 0 ? std::string() : user,
                                                type == 0 ? std::string() : password);
    } else {
      login = std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, GetPage(), server, &reply,
                                                authentication);
    }
    login->DoModal();
    if (login->GetResult() != 0) {
      // A server that did not take the login gets no wizard: its pages would only fail on it.
      ShowLoginFailure(reply, server);
      LumivaneFacade::Logoff(server, &reply);
      connections.RemoveConnection(server);
      return false;
    }
    connections.SetConnectionState(server, 0, user, password);
    connection->SetLastLogin(user, password);
    connection->SetIdentificationText(login->GetIdentificationText());
    controller->RefreshHost(server, true);
  }
  std::string created;
  const bool made = controller->AddDevice(server, created, CreationSettings()) == 1 && !created.empty();
  if (made) name = created;
  if (temporary) {
    CLVResponse reply;
    if (LumivaneFacade::Logoff(server, &reply) == 0 && reply.IsOK()) connections.SetConnectionState(server, 1, "", "");
    connections.RemoveConnection(server);
  }
  return made;
}
