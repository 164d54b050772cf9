#include "console/shell/lumivane_management_console_app.h"

#include "console/model/connections_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_crash_filter.h"
#include "console/shell/console_images.h"
#include "console/shell/console_log_startup.h"
#include "console/shell/job_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"

LumivaneManagementConsoleApp::LumivaneManagementConsoleApp(std::vector<std::string> arguments)
    : ui::Application(std::move(arguments)) {
  SetFrontController(&controller_);
  GetConnectionsStorage().SetStateListener(&controller_);
  controller_.SetConnectDialogs(&connectDialogs_);
  controller_.SetServerImageBrowser(&imageBrowser_);
  controller_.SetHostTasksRegistration(&hostTasks_);
}

LumivaneManagementConsoleApp::~LumivaneManagementConsoleApp() {
  GetConnectionsStorage().SetStateListener(nullptr);
  SetFrontController(nullptr);
}

LumivaneManagementConsoleApp* LumivaneManagementConsoleApp::Current() {
  return dynamic_cast<LumivaneManagementConsoleApp*>(ui::Application::Current());
}

bool LumivaneManagementConsoleApp::InitInstance() {
  InstallConsoleCrashFilter(OpenConsoleLogAtStartup());
  UseConsoleThemeIcons();
  InstallWizardExpressionItems();
  return true;
}

int LumivaneManagementConsoleApp::ExitInstance() {
  controller_.StopBackgroundRefresh();
  ReleaseJobManager();
  DestroyNotificationManager();
  CloseConsoleLogAtExit();
  return ui::Application::ExitInstance();
}
