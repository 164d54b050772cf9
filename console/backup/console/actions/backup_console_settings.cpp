// The backup console's operations on a server's own settings: its location, its login, its
// event rule, and the logins of its ESX servers.
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"

bool BackupConsole::LoginToESXServer(const SharedPtr<ESXServer>& esx) {
  if (esx.Get() == nullptr) return false;
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(esx->GetBackupServerHostID());
  if (server.Get() == nullptr) return false;
  if (server->GetState() != BackupServer::kStateConnected && !LoginToBackupServer(server, false)) return false;
  if (!hooks_.askEsxLogin) return false;
  const std::optional<BackupLogin> login = hooks_.askEsxLogin(*esx);
  if (!login) return false;
  GetLogManager().LogInfo("Connecting to server %s...", esx->GetIPAddress().c_str());
  const SharedPtr<QuarlenResponse> response = NewResponse();
  // Behind the wait dialog on the window's thread, as a backup server's own login.
  const int connected = WindowThreadExchangeWait().Wait(server->GetHostID(), [&] {
    return BackupFacade::ConnectESXServer(server, esx, login->name, login->password, response);
  });
  if (connected != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().FormatText("IDS_MSG_ERR_ESX_LOGIN_FAILED", esx->GetIPAddress()));
    return false;
  }
  esx->SetCredentials(login->name, login->password);
  esx->SetPasswordSaved(login->savePassword);
  esx->SetState(ESXServer::kStateConnected);
  WindowThreadExchangeWait().Wait(server->GetHostID(), [&] {
    return BackupFacade::EnumerateESXServer(server, esx, false, false, NewResponse());
  });
  controller_.SaveConfiguration();
  RefreshViews();
  if (IConsoleTreeViewController* tree = controller_.GetTreeViewController()) {
    tree->SelectEsxServer(server->GetHostID(), esx->GetHostID());
  }
  return true;
}

bool BackupConsole::UpdateBackupServerLocation(const HostID& oldHost, const HostID& newHost) {
  BackupServersStorage& servers = GetBackupServersStorage();
  const SharedPtr<BackupServer> server = servers.FindServer(oldHost);
  if (server.Get() == nullptr || newHost.IsEmpty()) return false;
  if (oldHost.IsEqual(newHost)) return true;
  if (servers.ContainsHostID(newHost)) {
    ShowError(GetLocalizationManager().GetText("IDS_ERR_MSG_HOST_ALREADY_EXISTS"));
    return false;
  }
  // The connection belongs to the old place.
  if (server->GetState() == BackupServer::kStateConnected) DisconnectBackupServer(server);
  server->SetHostID(newHost);
  controller_.SaveConfiguration();
  RefreshViews();
  return true;
}

bool BackupConsole::EditBackupServerAuthentication(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected || !hooks_.askLogin) {
    return false;
  }
  const std::optional<BackupLogin> login = hooks_.askLogin(*server);
  if (!login) return false;
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::SetLogin(server, login->name, login->password, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response, GetLocalizationManager().GetText("IDS_MSG_ERR_BACKUP_LOGIN_NOT_CHANGED"));
    return false;
  }
  server->SetLastLogin(login->name, login->password);
  server->SetPasswordSaved(login->savePassword);
  controller_.SaveConfiguration();
  return true;
}

bool BackupConsole::RefreshBackupServerEventRules(const HostID& host) {
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(host);
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) return false;
  return BackupFacade::GetMailNotificationRule(server, false, false, NewResponse()) == 0;
}

bool BackupConsole::SetBackupServerEventRule(const HostID& host, const SharedPtr<ServerEventRuleFilter>& filter,
                                             const SharedPtr<ServerEventRuleAction>& action) {
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(host);
  if (server.Get() == nullptr || action.Get() == nullptr) return false;
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::SetMailNotificationRule(server, filter, action, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response, GetLocalizationManager().GetText("IDS_MSG_ERR_EVENT_RULE_NOT_SET"));
    return false;
  }
  return RefreshBackupServerEventRules(host);
}
