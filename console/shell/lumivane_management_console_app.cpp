#include "console/backup/client/transport/lv_ostwain.h"
#include "console/shell/lumivane_management_console_app.h"

#include <execinfo.h>

#include <chrono>
#include <future>
#include <thread>

#include "console/backup/client/transport/backup_product_switch.h"
#include "console/backup/console/actions/backup_console_startup.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/backup_actions.h"
#include "console/controller/operations/asynchronous_operations_watch_manager.h"
#include "console/controller/scheduler/scheduler.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/task_manager.h"
#include "console/controller/window_manager.h"
#include "console/dialogs/events/manager/events_manager.h"
#include "console/model/clusters_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/update_manager.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_application.h"
#include "console/shell/connect_at_start.h"
#include "console/shell/console_crash_filter.h"
#include "console/shell/console_globals.h"
#include "console/shell/console_images.h"
#include "console/shell/console_log_startup.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/console_splash_dialog.h"
#include "console/shell/job_manager.h"
#include "console/shell/server_addition.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/shell/waits/wizard_work_wait.h"
#include "console/wizards/controls/partners/partner_controls.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "foundation/xml/document.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/remote_window.h"

namespace {

constexpr int kSchedulerControlId = 901;
constexpr std::size_t kMaxExceptionText = 512;
constexpr int kMaxStackFrames = 64;
// How long a second start waits for the running console's window: the longest its resources
// may load, and its window's making after them.
constexpr uint64_t kHandOverWaitMs = kResourcesLoaderLimitMs + 10000;
constexpr uint32_t kHandOverPollMs = 100;

// The call stack as text, one frame a line.
std::string CurrentStackText() {
  void* frames[kMaxStackFrames];
  const int count = backtrace(frames, kMaxStackFrames);
  std::string text;
  if (char** names = backtrace_symbols(frames, count)) {
    for (int i = 0; i < count; ++i) text.append(names[i]).append("\n");
    free(names);
  }
  return text;
}

}  // namespace

LumivaneManagementConsoleApp::LumivaneManagementConsoleApp(std::vector<std::string> arguments)
    : ui::Application(std::move(arguments)), loaderSteps_(ConsoleResourcesLoaderSteps()) {
  SetFrontController(&controller_);
  // The plug-ins are given the controller when they load: their console commands (menus, wizard
  // turns) run through it.
  GetPluginsManager().SetFrontController(&controller_);
  GetConnectionsStorage().SetStateListener(&controller_);
  controller_.SetConnectDialogs(&connectDialogs_);
  controller_.SetServerImageBrowser(&imageBrowser_);
  controller_.SetCommandWizards(&commandWizards_);
  controller_.SetDeviceWizards(&deviceWizards_);
  controller_.SetClusterWizards(&clusterWizards_);
  controller_.SetGroupDialogs(&groupDialogs_);
  controller_.SetHostTasksRegistration(&hostTasks_);
  controller_.SetServerAddition([this] { AddServersWithDialog(controller_, mainFrame_.get()); });
}

LumivaneManagementConsoleApp::~LumivaneManagementConsoleApp() {
  mainFrame_.reset();
  GetConnectionsStorage().SetStateListener(nullptr);
  SetFrontController(nullptr);
}

LumivaneManagementConsoleApp* LumivaneManagementConsoleApp::Current() {
  return dynamic_cast<LumivaneManagementConsoleApp*>(ui::Application::Current());
}

bool LumivaneManagementConsoleApp::InitInstance() {
  ConfigurationManager& configuration = GetConfigurationManager();
  configuration.LoadConfiguration();
  commandLine_.ParseCommandLine(Arguments());
  OptionsApplication& options = configuration.GetApplicationOptions();
  commandLine_.ApplyTo(options);
  InstallConsoleCrashFilter(OpenConsoleLogAtStartup());
  UseConsoleThemeIcons();
  InstallWizardExpressionItems();
  InstallPartnerControls();
  // The task manager's sessions show the console's progress dialog, whose loop serves the
  // window while their worker runs; without it the window waited frozen for every session.
  InstallCommonProgressWatcher();
  InstallWizardWorkWait();

  if (!TakeInstanceMutexes()) return false;
  if (!HasXmlParser()) return false;
  GetLocalizationManager().SetLanguage(options.GetLanguage());
  GetUpdateManager();
  if (!LoadResourcesBehindSplash()) return false;
  LumivaneFacade::Initialise(Profile::kConsole);
  if (ConsoleGlobals* globals = ConsoleGlobals::Current()) BindBackupTransport(globals->BackupTransport());

  if (!CreateMainWindow()) return false;
  AsynchronousOperationsWatchManager::Create(mainFrame_.get());
  CreateScheduler(mainFrame_.get());
  if (ui::Window* scheduler = mainFrame_->GetDlgItem(kSchedulerControlId)) scheduler->Show(false);
  GetLocalizationManager().SetLanguage(options.GetLanguage());
  mainFrame_->ApplyLanguage();
  ShowMainWindow();

  controller_.OnStartup();
  ConnectAtStart(controller_, connectDialogs_);
  controller_.ConnectAllClusters();
  if (IsBackupProductEnabled()) {
    InstallBackupConsoleAtStartup(controller_, [] { GetJobManager().Start(); });
    controller_.GetBackupActions().Operations()->ConnectAutomatically();
  }
  return true;
}

bool LumivaneManagementConsoleApp::TakeInstanceMutexes() {
  bool existed = false;
  if (const os::ErrorCode error =
          os::NamedMutex::Create(ConsoleGlobals::kPresenceMutexName, false, &presenceMutex_, &existed)) {
    GetLogManager().LogError(error, "LumivaneManagementConsoleApp::InitInstance>> cannot create the presence mutex");
  }
  const os::ErrorCode error =
      os::NamedMutex::Create(ConsoleGlobals::kSingleInstanceMutexName, true, &instanceMutex_, &existed);
  if (error) {
    GetLogManager().LogError(error, "LumivaneManagementConsoleApp::InitInstance>> cannot create the instance mutex");
  }
  if (!existed) return true;
  // The running console's window, shown or in the tray, answers on its endpoint once it is
  // made, which a console that is still starting has yet to do: a start that raced it waits
  // for it (else the hand-over would be lost, and a console starting in the tray would never
  // show), and becomes the console of this user and display itself should that one end first.
  os::Clock& clock = os::CurrentClock();
  const uint64_t deadline = clock.MonotonicMilliseconds() + kHandOverWaitMs;
  for (bool told = false;; told = true) {
    if (const std::optional<ui::RemoteWindow> running = ui::RemoteWindow::Find(ConsoleMainFrame::kClassName)) {
      running->PostCommand(shell_command::kShowConsole);
      running->BringToForeground();
      GetLogManager().LogInfo("LumivaneManagementConsoleApp::InitInstance>> handed over to the running console");
      break;
    }
    if (instanceMutex_.TryTakeOwnership()) {
      GetLogManager().LogInfo("LumivaneManagementConsoleApp::InitInstance>> the running console has ended: this one starts");
      return true;
    }
    if (!told) {
      GetLogManager().LogInfo("LumivaneManagementConsoleApp::InitInstance>> another console of this user and display "
                              "runs: waiting for its window");
    }
    if (clock.MonotonicMilliseconds() >= deadline) {
      static constexpr char kSilent[] =
          "A console of this user already runs on this display but does not answer. Close it, or wait until it has "
          "started, and try again.";
      GetLogManager().LogError(0, "LumivaneManagementConsoleApp::InitInstance>> %s", kSilent);
      GetNotificationManager().ShowError("Console", kSilent, nullptr);
      DestroyNotificationManager();
      break;
    }
    os::Sleep(kHandOverPollMs);
  }
  exitDone_ = true;
  return false;
}

bool LumivaneManagementConsoleApp::HasXmlParser() {
  try {
    xml::XmlDocument document;
    document.Create();
    return true;
  } catch (const std::exception&) {
    static constexpr char kMissing[] = "Microsoft XML component ( msxml6 ) not found! Console will be closed.";
    GetLogManager().LogError(0, "%s", kMissing);
    GetNotificationManager().ShowError("Console", kMissing, nullptr);
    DestroyNotificationManager();
    exitDone_ = true;
    return false;
  }
}

bool LumivaneManagementConsoleApp::LoadResourcesBehindSplash() {
  const bool fullScreen = GetConfigurationManager().GetApplicationOptions().IsFullScreen();
  std::unique_ptr<ConsoleSplashDialog> splash = fullScreen ? nullptr : std::make_unique<ConsoleSplashDialog>();
  std::packaged_task<int(std::uint64_t)> loader(
      [this, fullScreen](std::uint64_t splashWindow) { return RunResourcesLoader(splashWindow, fullScreen, loaderSteps_); });
  std::future<int> result = loader.get_future();
  std::thread thread;
  const auto start = [&] { thread = std::thread(std::move(loader), splash != nullptr ? splash->handle() : 0); };
  if (splash != nullptr) {
    // The loader starts once the splash has its window, so its closing post always finds it.
    ui::PostToUiThread(start);
    splash->ShowModal(nullptr);
    if (!thread.joinable()) start();  // the splash could not be shown
  } else {
    start();
  }
  if (result.wait_for(std::chrono::milliseconds(kResourcesLoaderLimitMs)) != std::future_status::ready) {
    // A loader that hangs is never killed: the process ends with it still running.
    GetLogManager().LogError(0, "LumivaneManagementConsoleApp::InitInstance>> Failed load console resources. (waitRes=%d)",
                             258);
    CloseConsoleLogAtExit();
    std::_Exit(1);
  }
  thread.join();
  const int code = result.get();
  if (code != 0) {
    GetLogManager().LogError(0, "ResourcesLoader returned error %d", code);
    return false;
  }
  return true;
}

bool LumivaneManagementConsoleApp::CreateMainWindow() {
  mainFrame_ = std::make_unique<ConsoleMainFrame>(controller_);
  if (!mainFrame_->CreateFrame()) {
    GetLogManager().LogError(0, "LoadFrame failed, error %d.", 0);
    mainFrame_.reset();
    return false;
  }
  if (!ui::Window::IsWindow(mainFrame_->handle())) {
    GetLogManager().LogError(0, "Main window creation failed!");
    return false;
  }
  return true;
}

void LumivaneManagementConsoleApp::ShowMainWindow() {
  if (mainFrame_->CanUseTray()) {
    mainFrame_->MinimizeToTray();
  } else {
    mainFrame_->Show(true);
  }
}

void LumivaneManagementConsoleApp::ProcessWndProcException(const std::exception& error, uint32_t /*message*/) {
  const std::string text = std::string(error.what()).substr(0, kMaxExceptionText);
  GetLogManager().LogError(0, "LumivaneManagementConsoleApp::ProcessWndProcException %s", text.c_str());
  GetLogManager().LogError(0, "%s", CurrentStackText().c_str());
}

int LumivaneManagementConsoleApp::ExitInstance() {
  if (!exitDone_) {
    exitDone_ = true;
    // A loop ended by a termination signal leaves the window up: it closes first, as on Exit.
    if (mainFrame_ != nullptr && mainFrame_->IsCreated()) mainFrame_->CloseWithoutQuestion();
    ReleaseServices();
  }
  return ui::Application::ExitInstance();
}

void LumivaneManagementConsoleApp::ReleaseServices() {
  controller_.StopBackgroundRefresh();
  // Before the backup servers go: the library's callbacks deliver into them until it is freed.
  if (ConsoleGlobals* globals = ConsoleGlobals::Current()) ReleaseBackupTransport(globals->BackupTransport());
  ReleaseJobManager();
  AsynchronousOperationsWatchManager::Destroy();
  DestroyScheduler();
  DestroyWindowManager();
  DestroyEventsManager();
  GetConfigurationManager().SaveConfiguration();
  CLVConnectTransformTo::ClearTable();
  DestroyTaskManager();
  DestroyLocalizationManager();
  LumivaneFacade::Shutdown();
  DestroyConnectionsGroupsManager();
  DestroyConnectionsStorage();
  ReleaseClustersStorage();
  ReleaseSnapinsStorage();
  // After the configuration was saved: the backup servers were written with it.
  ReleaseBackupServersStorage();
  FreeDeviceTypesRegistry();
  DestroyPluginsManager();
  ReleaseLumivaneProductsRegistry();
  DestroyNotificationManager();
  ReleaseUpdateManager();
  CloseConsoleLogAtExit();
}
