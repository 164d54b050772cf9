#include "console/backup/console/actions/backup_console_startup.h"

#include <utility>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/host_tasks/host_tasks.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/wizards/controls/backup/backup_controls.h"
#include "console/controller/console_views.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/login_dialog.h"
#include "foundation/network/icmp_echo.h"
#include "platform/ui/window/messages.h"

namespace {

std::optional<BackupLogin> AskLogin(const BackupServer& server) {
  LoginDialog dialog(server.GetLastLoginName(), "");
  if (dialog.DoModal() != ui::id::kOk) return std::nullopt;
  return BackupLogin{dialog.GetUserName(), dialog.GetPassword(), dialog.IsSavePassword()};
}

std::optional<BackupLogin> AskEsxLogin(const ESXServer& esx) {
  LoginDialog dialog(esx.GetLogin(), "");
  if (dialog.DoModal() != ui::id::kOk) return std::nullopt;
  return BackupLogin{dialog.GetUserName(), dialog.GetPassword(), dialog.IsSavePassword()};
}

void RegisterStorageRefresh() {
  Scheduler* scheduler = GetScheduler();
  if (scheduler == nullptr || scheduler->HasTask(RefreshStorageServersTask::kId)) return;
  const SharedPtr<SchedulerTimeObject> period(
      new SchedulerTimeObject(RefreshStorageServersTask::kPeriodSeconds));
  scheduler->AddTask(RefreshStorageServersTask::kId,
                     SharedPtr<SchedulerTask>(new RefreshStorageServersTask(period)));
}

// The add-server dialog in backup mode; each new server it gives is listed and logged in to.
void AddBackupServers(BackupOperations& operations) {
  CHostNewAdd dialog(false, CHostNewAdd::kBackupServers, false);
  if (dialog.DoModal() != ui::id::kOk) return;
  for (const CHostNewAdd::HostInfo& found : dialog.GetHostInfos()) {
    SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(found.server);
    if (server.Get() == nullptr) {
      server = SharedPtr<BackupServer>(new BackupServer(found.server));
      GetBackupServersStorage().AddServer(server);
    }
    // The new server's row is where the user looks next, logged in or not.
    operations.LoginToBackupServer(server, false);
    ConsoleFrontController* controller = GetFrontController();
    IConsoleTreeViewController* tree = controller != nullptr ? controller->GetTreeViewController() : nullptr;
    if (tree != nullptr) {
      tree->RefreshTree();
      tree->SelectBackupServer(found.server);
    }
  }
}

}  // namespace

std::shared_ptr<BackupConsole> InstallBackupConsoleAtStartup(ConsoleFrontController& controller,
                                                             std::function<void()> startJobs) {
  // The backup plug-in's wizard descriptions declare the backup wizard controls.
  InstallBackupControls();
  BackupConsoleHooks hooks;
  hooks.askLogin = AskLogin;
  hooks.askEsxLogin = AskEsxLogin;
  hooks.reachable = [](std::string_view address) { return PingHost(address) != PingOutcome::kNoReply; };
  hooks.startRefreshes = [startJobs = std::move(startJobs)] {
    RegisterStorageRefresh();
    if (startJobs) startJobs();
  };
  const std::shared_ptr<BackupConsole> console = InstallBackupConsole(controller, std::move(hooks));
  const std::weak_ptr<BackupConsole> weak = console;
  controller.GetBackupActions().SetBackupServersAddition([weak, &controller] {
    if (const std::shared_ptr<BackupConsole> held = weak.lock()) {
      AddBackupServers(*held);
      controller.SaveConfiguration();
    }
  });
  return console;
}
