#include "console/tree/backup_item.h"

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/hypervisor.h"
#include "console/controller/backup_actions.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/menu/menu.h"

SnapinBackupItem::SnapinBackupItem(const Look& look, const SharedPtr<BackupServer>& server) : SnapinLookItem(look) {
  SetBackupServer(server);
}

HostID SnapinBackupItem::GetHostID() const {
  return GetBackupServer().Get() != nullptr ? GetBackupServer()->GetHostID() : HostID();
}

bool SnapinBackupItem::OnCommand(unsigned commandId) {
  RunCommand(commandId);
  return true;
}

bool SnapinBackupItem::RunServerCommand(unsigned commandId) {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  switch (commandId) {
    case kRefreshCommand: RefreshBackupServerViews(server); return true;
    case kBackupWizardCommand: BackupOps()->RunBackupWizard(server, {}); return true;
    case kRestoreWizardCommand: BackupOps()->RunRestoreWizard(server, {}); return true;
    default: return false;
  }
}

bool SnapinBackupItem::IsServerConnected() const { return IsConnectedBackupServer(GetBackupServer()); }

void SnapinBackupItem::GrayWizardsWithoutConnectedServer(ui::Menu& popup) {
  if (GetBackupServersStorage().FindNextConnected(-1).Get() != nullptr) return;
  GrayEntry(popup, kBackupWizardCommand);
  GrayEntry(popup, kRestoreWizardCommand);
}

std::shared_ptr<BackupOperations> BackupOps() {
  if (ConsoleFrontController* controller = GetFrontController()) return controller->GetBackupActions().Operations();
  return std::make_shared<BackupOperations>();
}

bool IsConnectedBackupServer(const SharedPtr<BackupServer>& server) {
  return server.Get() != nullptr && server->GetState() == BackupServer::kStateConnected;
}

void RefreshBackupServerViews(const SharedPtr<BackupServer>& server) {
  if (!IsConnectedBackupServer(server)) return;
  // The refresh blocks up to the command time-out for each request of a stopped or slow
  // server: the window thread waits behind the wait dialog meanwhile, served, never frozen.
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  WindowThreadExchangeWait().Wait(server->GetHostID(),
                                  [&] { return operations->RefreshBackupServer(server) ? 0 : 1; });
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetBackupActions().RefreshViews(server);
  }
}

void RefreshBackupPages() {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  if (IConsoleSnapInsViewController* details = controller->GetSnapInsViewController()) details->UpdatePages();
}

std::string BackupServerText(const HostID& host) {
  return !host.GetHostName().empty() ? host.GetHostName() : host.GetIPAddressText();
}

std::string HyperVServerName(const Hypervisor& hypervisor) {
  std::string name = hypervisor.GetServerName();
  return !name.empty() ? name : hypervisor.GetName();
}

void ShowBackupItemError(const char* key) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  controller->GetNotificationManager().ShowError("", GetLocalizationManager().GetText(key), nullptr);
}

void GrayEntry(ui::Menu& popup, unsigned commandId) { popup.EnableById(static_cast<int>(commandId), false); }
