#include "console/controller/scheduler/host_tasks/host_tasks.h"

#include <functional>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/services/log_manager.h"
#include "console/model/saved_connections.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "platform/ui/app/wait_cursor.h"

namespace {

// Runs `work` with the main window disabled, giving its state back afterwards; nothing runs
// without a front controller. What the work raises is swallowed.
void WithMainWindowDisabled(const std::function<void(ConsoleFrontController&)>& work) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  Scheduler* scheduler = GetScheduler();
  ui::Window* mainWindow = scheduler != nullptr ? scheduler->parent() : nullptr;
  const bool wasEnabled = mainWindow != nullptr && mainWindow->IsEnabled();
  if (mainWindow != nullptr) mainWindow->Enable(false);
  try {
    work(*controller);
  } catch (...) {
    // A background refresh never ends the console; the next period tries again.
  }
  if (wasEnabled) mainWindow->Enable(true);
}

}  // namespace

void RefreshHostTask::Run() {
  // Shown even while another operation holds exclusive access and nothing is refreshed.
  ui::WaitCursor waitCursor;
  WithMainWindowDisabled([](ConsoleFrontController& controller) {
    if (!controller.TryLockExclusiveAccess()) return;
    try {
      controller.RefreshAllHosts();
    } catch (...) {
      // Swallowed as the task promises; exclusive access is given back below.
    }
    controller.UnlockExclusiveAccess();
  });
}

void RefreshStorageServersTask::Run() {
  GetLogManager().LogInfo("%s", "RefreshStorageServersTask::Run");
  WithMainWindowDisabled(
      [](ConsoleFrontController& controller) { controller.GetBackupActions().RefreshStorageServers(); });
  GetLogManager().LogInfo("%s", "RefreshStorageServersTask::Run exit");
}

void TestHostsOnLineTask::Run() {
  LVCommandBuilder command("NOP");
  const std::string xml = command.GetXml();
  int appliances = 0;
  if (SavedConnections* connections = GetSavedConnections()) {
    for (int index = 0; index < connections->GetCount(); ++index) {
      if (!connections->HasApplianceModel(index)) continue;
      ++appliances;
      LumivaneFacade::SendCommandNoReply(connections->GetHostID(index), nullptr, xml,
                                         kServiceChannel);
    }
  }
  if (appliances == 0) SetState(kStopped);
}
