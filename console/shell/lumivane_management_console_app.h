#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/scheduler/host_tasks/host_tasks_registration.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/dialogs/image_browser/server_image_browser.h"
#include "console/dialogs/server/connect_dialogs.h"
#include "console/dialogs/server/console_group_dialogs.h"
#include "console/shell/console_command_line_info.h"
#include "console/shell/resources_loader.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/commands/console_command_wizards.h"
#include "platform/os/named_mutex.h"
#include "platform/ui/app/application.h"

class ConsoleMainFrame;
class ConsoleSplashDialog;

// The console's application object: one per process, made by the console's globals. It holds
// the front controller, which it installs as the running controller for its lifetime, with the
// dialogs and periodic tasks the controller reaches through its hooks, and the main window.
//
// Start-up (InitInstance) loads the configuration, reads the command line into the application
// options, opens the console log and the crash filter, holds the presence mutex (open to every
// user) and the single-instance mutex: a second console hands over to the first one (command
// 32791 through its endpoint, then to the front) and ends. It then selects the language, shows
// the splash screen while the resources load on a thread of their own (at most 30 s), makes the
// main window (into the tray unless NoTray or full screen), the operation watcher and the
// scheduler, and connects what is marked for it. Exit (ExitInstance) releases the process-wide
// services in their fixed order and saves the configuration. UI thread (the thread that made it).
class LumivaneManagementConsoleApp : public ui::Application {
 public:
  explicit LumivaneManagementConsoleApp(std::vector<std::string> arguments);
  ~LumivaneManagementConsoleApp() override;

  // The running application object, or null when the running application is none of these.
  static LumivaneManagementConsoleApp* Current();

  ConsoleFrontController& GetFrontController() { return controller_; }
  // Null before start-up made it and after it is gone.
  ConsoleMainFrame* GetMainFrame() const { return mainFrame_.get(); }
  const ConsoleCommandLineInfo& GetCommandLine() const { return commandLine_; }

  // The loader's steps (tests give their own before Run); the console's by default.
  void SetResourcesLoaderSteps(std::vector<ResourcesLoaderStep> steps) { loaderSteps_ = std::move(steps); }

  bool InitInstance() override;
  int ExitInstance() override;
  // Logs "LumivaneManagementConsoleApp::ProcessWndProcException <text>" and the call stack.
  void ProcessWndProcException(const std::exception& error, uint32_t message) override;

 private:
  // Step 8-9: false when another console of this user and display runs (after handing over to
  // it, once its window answers; a console that is still starting is waited for, and one that
  // ends meanwhile leaves the instance to this one).
  bool TakeInstanceMutexes();
  bool HasXmlParser();
  // Steps 13-16: false when the loader failed or overran (the process then ends).
  bool LoadResourcesBehindSplash();
  bool CreateMainWindow();
  void ShowMainWindow();
  void ReleaseServices();

  // A window-thread command to a stopped or slow server waits behind the wait dialog.
  ScopedWindowThreadExchangeWait exchangeWait_;
  ConnectDialogs connectDialogs_;
  ServerImageBrowser imageBrowser_;
  ConsoleCommandWizards commandWizards_;
  ConsoleAddDeviceWizards deviceWizards_;
  ClusterWizards clusterWizards_;
  ConsoleGroupDialogs groupDialogs_;
  HostTasksRegistration hostTasks_;
  ConsoleFrontController controller_;
  ConsoleCommandLineInfo commandLine_;
  os::NamedMutex presenceMutex_;
  os::NamedMutex instanceMutex_;
  std::vector<ResourcesLoaderStep> loaderSteps_;
  std::unique_ptr<ConsoleMainFrame> mainFrame_;
  bool exitDone_ = false;
};
