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
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/ui/app/ui_thread.h"

namespace {

// The number after `baseName` at the start of `name`: its leading decimal digits, 0 when there
// are none; -1 when the name does not begin with the base name.
long long NumberAfterBase(const std::string& name, const std::string& baseName) {
  if (name.compare(0, baseName.size(), baseName) != 0) return -1;
  unsigned long long number = 0;
  for (std::size_t i = baseName.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > 0xFFFFFFFFull) return 0;
  }
  return static_cast<long long>(number);
}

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

void ConsoleFrontController::OnHostLoseConnection(const HostID& server, int reason,
                                                  unsigned channel) {
  ConnectionLostHandler handler;
  {
    CCriticalSectionOwner guard(&lock_);
    handler = connectionLostHandler_;
  }
  if (!handler) return;
  if (ui::IsUiThread()) {
    handler(server, reason, channel);
    return;
  }
  ui::PostToUiThread([handler, server, reason, channel] { handler(server, reason, channel); });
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

unsigned ConsoleFrontController::GetMaxDeviceNameNumber(const HostID& server,
                                                        const std::string& baseName,
                                                        unsigned channel) {
  CLVResponse response;
  if (LumivaneFacade::GetListDevice(server, &response, channel) != 0 || !response.IsOK()) {
    return 0;
  }
  xml::XmlDocument reply;
  if (!reply.LoadXml(response.GetXmlText())) return 0;
  long long highest = 0;
  const xml::XmlNodeList names = reply.GetChildren("/response//Device/DeviceName");
  for (int i = 0; i < names.GetCount(); ++i) {
    const long long number = NumberAfterBase(names.GetItem(i).GetText(), baseName);
    if (number > highest) highest = number;
  }
  return static_cast<unsigned>(highest);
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

void ConsoleFrontController::SetHostsRefresh(HostsRefresh refresh) {
  CCriticalSectionOwner guard(&lock_);
  hostsRefresh_ = std::move(refresh);
}
