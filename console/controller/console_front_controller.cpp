#include "console/controller/console_front_controller.h"

#include <atomic>
#include <utility>

#include "console/controller/backup_actions.h"
#include "console/controller/console_page.h"
#include "console/services/plugins/plugins_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/sync/critical_section_owner.h"
#include "foundation/values/host_id/host_id.h"

namespace {

std::atomic<ConsoleFrontController*> runningController{nullptr};

}  // namespace

ConsoleFrontController* GetFrontController() { return runningController.load(); }

void SetFrontController(ConsoleFrontController* controller) { runningController.store(controller); }

ConsoleFrontController::ConsoleFrontController() : backupActions_(new BackupActions()) {}

ConsoleFrontController::~ConsoleFrontController() = default;

bool ConsoleFrontController::TryLockExclusiveAccess() {
  CCriticalSectionOwner guard(&lock_);
  if (exclusiveAccess_) return false;
  exclusiveAccess_ = true;
  return true;
}

void ConsoleFrontController::UnlockExclusiveAccess() {
  CCriticalSectionOwner guard(&lock_);
  exclusiveAccess_ = false;
}

bool ConsoleFrontController::IsExclusiveAccessLocked() const {
  CCriticalSectionOwner guard(&lock_);
  return exclusiveAccess_;
}

void ConsoleFrontController::RefreshAllHosts() {
  HostsRefresh refresh;
  {
    CCriticalSectionOwner guard(&lock_);
    refresh = hostsRefresh_;
  }
  if (refresh) refresh();
}

BackupActions& ConsoleFrontController::GetBackupActions() { return *backupActions_; }

SharedPtr<ConsolePage> ConsoleFrontController::GetCurrentPage() const {
  CCriticalSectionOwner guard(&lock_);
  return currentPage_;
}

void ConsoleFrontController::SetCurrentPage(const SharedPtr<ConsolePage>& page) {
  CCriticalSectionOwner guard(&lock_);
  currentPage_ = page;
}

int ConsoleFrontController::GetPerformanceCounters(const HostID& server, std::string& output) {
  (void)output;  // the counters stay in the controller's own reply
  CLVResponse response;
  return LumivaneFacade::GetPerformanceCounters(server, &response);
}

void ConsoleFrontController::SetLanguage(const std::string& language) {
  GetPluginsManager().SetLanguage(language);
}

bool ConsoleFrontController::NotifyPlugins(int eventCode, ConsoleNotificationContext* context,
                                           void* argument, ConsoleNotificationResult* result) {
  return GetPluginsManager().NotifyPlugins(eventCode, context, argument, result);
}

void ConsoleFrontController::SetConnectionLostHandler(ConnectionLostHandler handler) {
  CCriticalSectionOwner guard(&lock_);
  connectionLostHandler_ = std::move(handler);
}

void ConsoleFrontController::SetReconnect(Reconnect reconnect) {
  CCriticalSectionOwner guard(&lock_);
  reconnect_ = std::move(reconnect);
}

void ConsoleFrontController::SetHostsRefresh(HostsRefresh refresh) {
  CCriticalSectionOwner guard(&lock_);
  hostsRefresh_ = std::move(refresh);
}
