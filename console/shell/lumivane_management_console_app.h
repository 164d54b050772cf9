#pragma once

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/image_browser/server_image_browser.h"
#include "console/dialogs/server/connect_dialogs.h"
#include "console/services/scheduler/host_tasks/host_tasks_registration.h"
#include "platform/ui/app/application.h"

// The console's application object: one per process, made by the console's globals. It holds
// the front controller, which it installs as the running controller for its lifetime, with the
// dialogs and periodic tasks the controller reaches through its hooks. Its
// start-up opens the console log, registers the crash filter and has the console's icons drawn
// from the icon theme; its exit releases the job manager, the notification manager (closing its
// pop-ups) and the console log. UI thread (the thread that made it).
class LumivaneManagementConsoleApp : public ui::Application {
 public:
  explicit LumivaneManagementConsoleApp(std::vector<std::string> arguments);
  ~LumivaneManagementConsoleApp() override;

  // The running application object, or null when the running application is none of these.
  static LumivaneManagementConsoleApp* Current();

  ConsoleFrontController& GetFrontController() { return controller_; }

  // Opens the console log under the start time's name and registers the crash filter.
  bool InitInstance() override;
  // Stops the background refresh, then releases the job manager, the notification manager and
  // the console log.
  int ExitInstance() override;

 private:
  ConnectDialogs connectDialogs_;
  ServerImageBrowser imageBrowser_;
  HostTasksRegistration hostTasks_;
  ConsoleFrontController controller_;
};
