// Bringing a known server online: the login with its saved authentication (asking the user when
// the saved login does not do), the failure messages with their bounded retry, and what a
// successful login records before the after-login sequence.
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/connect_dialogs.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/server_authentication.h"
#include "console/model/update_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/window/focus_restore.h"
#include "platform/ui/window/window.h"

#include <memory>
#include <vector>

namespace {

constexpr int kStatusWrongLogin = 104;
constexpr int kRetryButton = 30;
constexpr int kLastAttemptWithRetry = 2;

// What one login attempt gave: the facade's result and the greeting it read, if any.
struct LoginOutcome {
  int result = 0;
  std::string identificationText;
};

// A run that ended without its work (its worker never started) is a failed login, not a login
// with an empty reply.
LoginOutcome RunLogin(WaitLoginDialog& dialog) {
  dialog.DoModal();
  if (!dialog.IsDone()) return {LumivaneFacade::kResponseFailed, {}};
  return {dialog.GetResult(), dialog.GetIdentificationText()};
}

LoginOutcome RunPlainLogin(ui::Window* parent, const HostID& server, CLVResponse& reply,
                           const std::string& login, const std::string& password) {
  WaitLoginDialog dialog(WaitLoginDialog::kConsoleTimeoutSeconds, parent, server, &reply, login,
                         password);
  return RunLogin(dialog);
}

LoginOutcome RunChapLogin(ui::Window* parent, const HostID& server, CLVResponse& reply,
                          const SharedPtr<ServerAuthentication>& authentication) {
  WaitLoginDialog dialog(WaitLoginDialog::kConsoleTimeoutSeconds, parent, server, &reply,
                         authentication);
  return RunLogin(dialog);
}

// The login data of a successful login, kept for the appliance's channel and the store.
struct LoginData {
  std::string name;
  std::string password;
  bool rememberPassword = false;
  // The user cleared "save password" in the login dialog: the stored password goes.
  bool forgetPassword = false;
  bool cancelled = false;
};

void ShowWrongLoginData(const CLVResponse& reply) {
  const LocalizationManager& texts = GetLocalizationManager();
  GetNotificationManager().ShowErrorEx(texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED"),
                                       texts.GetText("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA"),
                                       reply.GetDescription(), false, nullptr);
}

// Whether the user asked for another attempt: Retry, or Cancel that ends them.
bool ShowConnectionFailed(const HostID& server, int attempt) {
  const LocalizationManager& texts = GetLocalizationManager();
  const std::string caption = texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED")
                                  .append(" - ")
                                  .append(std::to_string(attempt));
  const std::string text =
      texts.FormatText("IDS_MSG_ERR_HOST_LUMI_VANE_SERVICE_NOT_FOUND", server.GetValueText());
  NotificationManager& notifications = GetNotificationManager();
  if (attempt > kLastAttemptWithRetry) {
    notifications.ShowError(caption, text, nullptr);
    return false;
  }
  return notifications.ShowErrorWithButtons(caption, text,
                                            texts.GetText("IDS_ERR_MSG_RETRY_BUTTON_CAPTION"),
                                            texts.GetText("IDS_DLG_BUTTON_CANCEL"), nullptr) == kRetryButton;
}

}  // namespace

void ConsoleFrontController::ConnectToHost(HostID server, bool suppressSplash, int attempt) {
  if (server.IsEmpty()) return;
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr) {
    return;
  }
  GetUpdateManager().ClearReplyDigests(server.GetValueText());
  // The login's dialogs and messages take the focus; the window that had it gets it back.
  const ui::ScopedFocusRestore focus;
  ui::Window* mainWindow = GetMainWindow();

  CLVResponse reply;
  LoginOutcome outcome;
  LoginData login;
  const SharedPtr<ServerAuthentication> authentication = connection->GetAuthentication();
  const int type =
      authentication.Get() != nullptr ? authentication->GetType() : ServerAuthentication::kAnonymous;
  if (type == ServerAuthentication::kChap || type == ServerAuthentication::kMutualChap) {
    outcome = RunChapLogin(mainWindow, server, reply, authentication);
  } else if (type == ServerAuthentication::kBasic) {
    login.name = connection->GetLastLoginName();
    login.password = connection->GetLastLoginPassword();
    bool savedLoginTaken = false;
    if (!login.password.empty()) {
      outcome = RunPlainLogin(mainWindow, server, reply, login.name, login.password);
      savedLoginTaken = (outcome.result == 0 || outcome.result == 1) && reply.IsOK();
      login.rememberPassword = savedLoginTaken;
    }
    // The saved password did not do (or there is none): ask, without offering it.
    if (!savedLoginTaken) {
      if (login.password.empty() && login.name.empty()) {
        login.name = GetConfigurationManager().GetConnectionsOptions().GetDefaultLoginName();
      }
      IConnectDialogs::LoginAnswer answer;
      if (connectDialogs_ == nullptr || !connectDialogs_->AskLogin(login.name, answer)) {
        login.cancelled = true;
      } else {
        login.name = answer.userName;
        login.password = answer.password;
        reply = CLVResponse();
        outcome = RunPlainLogin(mainWindow, server, reply, login.name, login.password);
        login.rememberPassword = answer.savePassword;
        login.forgetPassword = !answer.savePassword;
      }
    }
  } else {
    // Anonymous, and any type the record cannot hold: empty credentials.
    outcome = RunPlainLogin(mainWindow, server, reply, "", "");
  }
  if (login.cancelled) return;

  if (outcome.result != 0) {
    // A login whose name or password its command line cannot carry was never sent: the server
    // was not missed, the login data is what failed, and the reply says why.
    if (reply.GetCode() == kStatusWrongLogin || outcome.result == LumivaneFacade::kResponseRefused) {
      ShowWrongLoginData(reply);
    } else if (ShowConnectionFailed(server, attempt)) {
      ConnectToHost(server, true, attempt + 1);
    }
    return;
  }
  if (!reply.IsOK()) {
    if (reply.GetCode() == kStatusWrongLogin) ShowWrongLoginData(reply);
    return;
  }

  if (login.forgetPassword) connection->SetLastLoginPassword("");
  GetConnectionsStorage().SetConnectionState(server, Connection::kConnected, login.name,
                                             login.rememberPassword ? login.password : "");
  connection->SetIdentificationText(outcome.identificationText);
  ReceiveEvents(*connection);
  const SharedPtr<LumivaneProductDescriptor> product = connection->GetProductDescriptor();
  const SharedPtr<LumivaneProductInfo> info =
      product.Get() != nullptr ? product->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
  if (info.Get() != nullptr) {
    if (!suppressSplash && info->IsSplashScreenDisplayedOnLogin() &&
        !info->GetSplashScreenImage().IsNull() &&
        !GetConfigurationManager().GetApplicationOptions().IsFullScreen()) {
      if (connectDialogs_ != nullptr) connectDialogs_->ShowProductSplash(product, mainWindow);
    }
    if (connection->GetVSAServer().Get() != nullptr) {
      ConnectApplianceControlChannel(*connection, reply, login.name, login.password);
    }
  }
  OnHostLoggedIn(server);
}

void ConsoleFrontController::ConnectCluster(const SharedPtr<Cluster>& cluster) {
  if (cluster.Get() == nullptr) return;
  for (unsigned index = 0; index < cluster->GetNodeCount(); ++index) {
    const SharedPtr<Connection> node = cluster->GetNode(index);
    if (node.Get() != nullptr && node->GetState() != Connection::kConnected) {
      ConnectToHost(node->GetHostID(), false, 1);
    }
  }
  if (IConsoleTreeViewController* tree = GetTreeViewController()) tree->UpdateClusterItem(cluster);
}

void ConsoleFrontController::ConnectAllClusters() {
  const SharedPtr<ClustersStorage::Clusters> clusters = GetClustersStorage().GetClusters();
  if (clusters.Get() == nullptr) return;
  for (const SharedPtr<Cluster>& cluster : *clusters) {
    for (unsigned index = 0; index < cluster->GetNodeCount(); ++index) {
      const SharedPtr<Connection> node = cluster->GetNode(index);
      if (node.Get() != nullptr && node->GetState() != Connection::kConnected) {
        ConnectToHost(node->GetHostID(), true, 1);
      }
    }
  }
}

bool ConsoleFrontController::OnTreeItemDoubleClick(const SharedPtr<SnapinItem>& item) {
  if (item.Get() == nullptr) return false;
  if (handingOverDoubleClick_) return true;
  struct HandingOver {
    bool& flag;
    explicit HandingOver(bool& running) : flag(running) { flag = true; }
    ~HandingOver() { flag = false; }
  };
  const std::shared_ptr<BackupOperations> backup = GetBackupActions().Operations();
  switch (item->GetKind()) {
    case SnapinItem::kServer: {
      const SharedPtr<Connection> connection = item->GetConnection();
      if (connection.Get() == nullptr || connection->GetState() != Connection::kNotConnected) return false;
      const HandingOver running(handingOverDoubleClick_);
      ConnectToHost(item->GetHostID(), false, 1);
      return true;
    }
    case SnapinItem::kBackupServer: {
      const SharedPtr<BackupServer> server = item->GetBackupServer();
      if (server.Get() == nullptr || server->GetState() != BackupServer::kStateNotConnected) return false;
      // A row still shown for a server the console no longer lists (removed meanwhile) would
      // open a session nothing refreshes or closes.
      if (GetBackupServersStorage().FindServer(server->GetHostID()).Get() != server.Get()) return true;
      const HandingOver running(handingOverDoubleClick_);
      backup->LoginToBackupServer(server, false);
      return true;
    }
    case SnapinItem::kEsxServer: {
      // The agent's flag says the server is there to log in to; one the console has logged in
      // to already is only expanded or collapsed, as its menu greys Connect.
      const SharedPtr<ESXServer> esx = item->GetESXServer();
      if (esx.Get() == nullptr || !esx->IsConnected() || esx->GetState() == ESXServer::kStateConnected) return false;
      const HandingOver running(handingOverDoubleClick_);
      backup->LoginToESXServer(esx);
      return true;
    }
    case SnapinItem::kEsxServerGroup:
    case SnapinItem::kHyperVServerGroup: {
      std::vector<SharedPtr<SnapinItem>> children;
      if (item->GetChildren(children, 0) > 0) return false;
      const HandingOver running(handingOverDoubleClick_);
      if (item->GetKind() == SnapinItem::kEsxServerGroup) {
        backup->RunAddESXServerWizard(SharedPtr<BackupServer>());
      } else {
        backup->RunAddHyperVWizard();
      }
      return false;
    }
    default:
      return false;
  }
}
