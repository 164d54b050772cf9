// The backup wizards' operations (RunWizardCallback) over the console's backup servers. Their
// parameters: "storageServerName" the backup server's address, "ESXAddress", "UserName" and
// "Password" the login being tried, "paramRemoteHostIP", "Domain" and "packageFile" the remote
// installation; the operation's value is the address it is about when the wizard gives one.
#include <functional>
#include <map>
#include <string_view>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/remote_installer.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "platform/ui/window/messages.h"

namespace {

// The backup product's port, where a server given by its address alone listens.
constexpr const char* kBackupPort = "9090";

std::string Parameter(const IWizardExecutionContext* context, const char* name) {
  return context != nullptr ? context->GetParameterValue(name) : std::string();
}

// `value`, or the parameter when the wizard gave no value.
std::string ValueOr(const IWizardExecutionContext* context, const std::string& value,
                    const char* name) {
  return !value.empty() ? value : Parameter(context, name);
}

// "address" or "address:port" as a backup server's identity; a bare address gets `barePort`.
HostID BackupServerIdentity(const std::string& text, const char* barePort = kBackupPort) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return HostID(text, barePort);
  return HostID(text.substr(0, colon), text.substr(colon + 1));
}

std::string NotFound() {
  return GetLocalizationManager().GetText("IDS_WIZARD_ADD_ESX_FINISH_RESULT_STOR_SERVER_NOT_FOUND");
}

std::string WhyNot(const QuarlenResponse& response) {
  if (response.GetStatus() == QuarlenResponse::kStatusTimedOut) {
    return GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT");
  }
  return response.GetMessage();
}

}  // namespace

bool BackupConsole::RunWizardOperation(IWizardExecutionContext* context, const std::string& name,
                                       const std::string& value, std::string& details,
                                       bool& reported) {
  using Operation = std::function<bool()>;
  const std::map<std::string_view, Operation> operations = {
      {"IsStorageServerExists",
       [&] {
         return GetBackupServersStorage()
                    .FindServerByAddress(ValueOr(context, value, "storageServerName"))
                    .Get() != nullptr;
       }},
      {"ConnectToBackupServer",
       [&] {
         const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServerByAddress(
             ValueOr(context, value, "storageServerName"));
         if (server.Get() == nullptr) {
           details = NotFound();
           return false;
         }
         // The login reports its own failure.
         reported = true;
         return LoginToBackupServer(server, false);
       }},
      {"ConnectToNewStorageServer",
       [&] {
         const std::string address = ValueOr(context, value, "storageServerName");
         const HostID host = BackupServerIdentity(address);
         if (GetBackupServersStorage().FindServerByAddress(address).Get() != nullptr ||
             GetBackupServersStorage().ContainsHostID(host)) {
           ShowError(GetLocalizationManager().GetText("IDS_ERR_MSG_HOST_ALREADY_EXISTS"));
           reported = true;
           return false;
         }
         const SharedPtr<BackupServer> server(new BackupServer(host));
         const BackupLogin login{Parameter(context, "UserName"), Parameter(context, "Password"), false};
         if (!LoginWith(server, login, false)) {
           reported = true;
           return false;
         }
         GetBackupServersStorage().AddServer(server);
         controller_.SaveConfiguration();
         return true;
       }},
      {"TestESXConnectivity",
       [&] {
         const SharedPtr<BackupServer> server =
             GetBackupServersStorage().FindServerByAddress(Parameter(context, "storageServerName"));
         if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) {
           details = NotFound();
           return false;
         }
         const SharedPtr<ESXServer> esx(new ESXServer());
         esx->SetIPAddress(ValueOr(context, value, "ESXAddress"));
         const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
         if (BackupFacade::ConnectESXServer(server, esx, Parameter(context, "UserName"),
                                            Parameter(context, "Password"), response) != 0 ||
             !response->IsSucceeded()) {
           details = WhyNot(*response);
           return false;
         }
         return true;
       }},
      {"IsESXAttachedTo",
       [&] {
         const SharedPtr<BackupServer> server =
             GetBackupServersStorage().FindServerByAddress(Parameter(context, "storageServerName"));
         if (server.Get() == nullptr) return false;
         const std::string address = ValueOr(context, value, "ESXAddress");
         const SharedPtr<ESXServerList> known = server->GetESXServers();
         for (const SharedPtr<ESXServer>& esx : *known) {
           if (esx.Get() != nullptr && (esx->GetIPAddress() == address || esx->GetName() == address)) {
             return true;
           }
         }
         return false;
       }},
      {"NeedInstallBackupServer",
       [&] {
         // A host where no backup server takes a connection needs one: at the port the host's
         // text names, else at the product's own (the transport's default).
         const SharedPtr<BackupServer> probe(
             new BackupServer(BackupServerIdentity(ValueOr(context, value, "paramRemoteHostIP"), "")));
         const bool answers = BackupFacade::Connect(probe, SharedPtr<QuarlenResponse>(new QuarlenResponse())) == 0;
         if (probe->GetConnection() != 0) CloseQuarlenConnection(probe->GetConnection());
         return !answers;
       }},
      {"InstallPackage",
       [&] {
         const std::string host = ValueOr(context, value, "paramRemoteHostIP");
         RemoteInstaller installer;
         std::string errorText;
         if (installer.RemoteInstall(host, Parameter(context, "UserName"), Parameter(context, "Password"),
                                     Parameter(context, "Domain"), Parameter(context, "packageFile"), 0,
                                     errorText) != 0) {
           details = errorText;
           return false;
         }
         if (context != nullptr) {
           context->SetParameterValue("installedSuccessfully", "1");
           context->SetParameterValue("storageServerName", host);
         }
         return true;
       }},
      {"AddExistsBackupServerAndCloseWizard",
       [&] {
         const std::string address = ValueOr(context, value, "storageServerName");
         if (address.empty() || context == nullptr) return false;
         // The starter adds and connects the server once the wizard has closed.
         context->SetParameterValue("existsBackupServer", address);
         if (WizardFormTemplate* wizard = context->GetWizard()) {
           ui::Window::Post(wizard->handle(), ui::msg::kClose);
         }
         return true;
       }},
  };
  const auto found = operations.find(name);
  if (found == operations.end()) return false;
  return found->second();
}
