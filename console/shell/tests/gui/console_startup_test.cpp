// The console as its program runs it: the application object's start-up against a storage node
// on loopback in a configuration folder of its own, a second start and a remote command from
// other processes, the close box with and without the tray, and the exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/function_task.h"
#include "console/controller/snapin_item.h"
#include "console/controller/task_manager.h"
#include "console/model/clusters_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/options/options_application.h"
#include "console/shell/console_globals.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/console_tray_icon.h"
#include "console/shell/lumivane_management_console_app.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/named_mutex.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/frame/status_bar.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/remote_window.h"
#include "platform/ui/window/window.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/child_process.h"

namespace {

// Real time that starts at 2026-12-14 23:10:05 UTC, so the log is named for that moment and
// every wait and timer still runs as it would.
class ShiftedClock final : public os::Clock {
 public:
  ShiftedClock()
      : start_(os::SystemClock::Instance().MonotonicMilliseconds()),
        startUtc_(std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours(23) +
                  std::chrono::minutes(10) + std::chrono::seconds(5)) {}
  uint64_t MonotonicMilliseconds() const override { return os::SystemClock::Instance().MonotonicMilliseconds(); }
  os::UtcTime UtcNow() const override {
    return startUtc_ + std::chrono::milliseconds(MonotonicMilliseconds() - start_);
  }
  bool RunsInRealTime() const override { return true; }

 private:
  uint64_t start_;
  os::UtcTime startUtc_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The navigation tree's rows, all expanded, as "depth caption" lines.
std::vector<std::string> TreeRows(ConsoleMainFrame& frame) {
  std::vector<std::string> rows;
  auto* view = dynamic_cast<ConsoleTreeView*>(frame.GetTreeView());
  if (view == nullptr) return rows;
  LVConsoleTreeCtrl& tree = view->tree_control();
  tree.ExpandAll(true);
  for (int row = 0; row < tree.GetRowCount(); ++row) {
    const auto* record = static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
    rows.push_back(std::to_string(tree.GetRow(row)->depth).append(" ").append(record->caption()));
  }
  return rows;
}

// Points the console's configuration, runtime and named-object folders into `home`; false when
// its runtime folder cannot be made.
bool UseConsoleFolders(const os::testing::TempFolder& home) {
  const std::string runtime = home.path() + "/runtime";
  if (mkdir(runtime.c_str(), 0700) != 0) return false;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv(os::kRuntimeFolderVariable, (runtime + "/objects").c_str(), 1);
  setenv(os::kGlobalRuntimeFolderVariable, (home.path() + "/global").c_str(), 1);
  return true;
}

// Runs `program` to its end while this thread keeps answering its window messages.
std::optional<int> RunBesideTheConsole(const std::string& program, const std::vector<std::string>& arguments) {
  test_support::ChildProcess child;
  std::string error;
  if (!child.Start(program, arguments, &error)) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  std::optional<int> status;
  ui::testing::PumpUntil([&] { return (status = child.WaitForExit(0)).has_value(); }, 30000);
  return status;
}

TEST(ConsoleStartup, StartsLogsInShowsTheServerHandsOverAndExits) {
  const os::testing::TempFolder home;
  ASSERT_TRUE(UseConsoleFolders(home));
  setenv("TZ", "UTC", 1);
  tzset();

  const std::string data = home.path() + "/node";
  storage_service::StorageNode node(storage_service::testing::LoopbackNodeSettings(data));
  std::string error;
  ASSERT_TRUE(node.Start(&error)) << error;
  // The node's password reaches the console as its default password, never on the command line.
  setenv("LUMIVANE_CONTROL_PASSWORD", storage_service::testing::ReadControlPassword(data).c_str(), 1);
  const std::string port = std::to_string(node.control_port());

  ShiftedClock clock;
  os::ScopedClockOverride shifted(clock);
  ConsoleGlobals globals({"LumivaneManagementConsole", "/NoTray", "/Autoconnect", port});
  LumivaneManagementConsoleApp& app = globals.App();
  ui::testing::ModalScript script;

  // The splash screen is up while the resources load, and gone afterwards.
  ui::WindowHandle splashWhileLoading = 0;
  std::vector<ResourcesLoaderStep> steps = ConsoleResourcesLoaderSteps();
  steps.push_back({"splash probe", [&] { splashWhileLoading = ui::Window::Find("LumivanePopup", ""); }});
  app.SetResourcesLoaderSteps(std::move(steps));
  // The after-login sequence offers a default storage pool folder for the new server: take it.
  script.AnswerTaskDialog(Press(30));
  ASSERT_TRUE(app.InitInstance());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content.rfind("Storage pool is not configured!", 0), 0u);
  EXPECT_NE(splashWhileLoading, 0u);
  EXPECT_FALSE(ui::Window::IsWindow(splashWhileLoading));

  const std::string log = home.path() + "/Lumivane/5/Console/consolelogs/lvconsolelog.20261214.231005.log";
  ASSERT_TRUE(std::filesystem::exists(log)) << log;
  const std::string started = ReadFile(log);
  EXPECT_NE(started.find("INFO   : Current Version 8,0,0,9928 (Build "), std::string::npos) << started;
  EXPECT_NE(started.find("AutoConnect>> logged in to"), std::string::npos) << started;
  EXPECT_EQ(started.find(storage_service::testing::ReadControlPassword(data)), std::string::npos);

  // Logged in: the server is connected under the login that worked, with the node's demo target.
  const HostID server(storage_service::testing::LoopbackNodeSettings(data).listen_address, port);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  ASSERT_NE(connection.Get(), nullptr) << server.GetValueText();
  EXPECT_EQ(connection->GetState(), Connection::kConnected);
  EXPECT_EQ(connection->GetLastLoginName(), "root");
  ASSERT_NE(connection->GetTargets().Get(), nullptr);
  EXPECT_FALSE(connection->GetTargets()->empty());

  // A valid auto-connect port turns the tray on after NoTray: the window starts in the tray.
  ConsoleMainFrame* frame = app.GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->class_name(), ConsoleMainFrame::kClassName);
  ASSERT_NE(frame->GetTrayIcon(), nullptr);
  EXPECT_EQ(frame->GetTrayIcon()->hidden_window().GetText(), ConsoleTrayIcon::kWrapperText);
  EXPECT_FALSE(frame->IsVisible());
  EXPECT_NE(frame->status_bar().GetPaneText(ConsoleMainFrame::kCaptionPaneId).find("Lumivane Software"),
            std::string::npos);
  EXPECT_EQ(frame->status_bar().GetPaneId(2), ConsoleMainFrame::kActionPaneId);
  ASSERT_NE(frame->GetTreePane(), nullptr);
  EXPECT_EQ(frame->GetTreePane()->id(), ConsoleMainFrame::kTreePaneId);

  // Both mutexes are held: the instance one by this process, the presence one open to all.
  os::NamedMutex probe;
  bool existed = false;
  ASSERT_EQ(os::NamedMutex::Create(ConsoleGlobals::kSingleInstanceMutexName, true, &probe, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(probe.owned());
  ASSERT_EQ(os::NamedMutex::Create(ConsoleGlobals::kPresenceMutexName, false, &probe, &existed), os::kErrorSuccess);
  EXPECT_TRUE(existed);
  EXPECT_EQ(probe.owner().mode, 0666u);
  probe.Close();

  // A second start brings this window back from the tray and ends.
  EXPECT_EQ(RunBesideTheConsole(LUMIVANE_BINARY_DIR "/bin/LumivaneManagementConsole", {}), 0);
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return frame->IsVisible(); }));
  // The tree shows the server with its target and the target's image-file device, and the
  // Clusters folder that is there before any cluster.
  EXPECT_EQ(TreeRows(*frame), (std::vector<std::string>{"0 Lumivane Servers",
                                                        "1 " + connection->GetHostID().GetValueText(), "2 demo",
                                                        "3 demo", "0 Clusters"}));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame, ui::testing::ScreenshotPath("console_shell", "startup")));

  // The cluster commands run the console's own wizards (without them the controller has none to
  // open and every cluster command does nothing): the creation wizard shows, and its Cancel
  // makes no cluster.
  bool creationShown = false;
  script.AnswerDialog([&](ui::Dialog& shown) {
    auto* wizard = dynamic_cast<CreateTesselClusterWizard*>(&shown);
    ASSERT_NE(wizard, nullptr) << "a dialog of another kind: " << shown.GetText();
    creationShown = true;
    wizard->PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(app.GetFrontController().CreateCluster().Get(), nullptr);
  EXPECT_TRUE(creationShown);
  EXPECT_TRUE(GetClustersStorage().GetClusters()->empty());

  // A task manager's session shows the console's progress dialog while its worker runs.
  bool progressShown = false;
  script.AnswerDialog([&](ui::Dialog& shown) {
    progressShown = dynamic_cast<CommonProgressWatcher*>(&shown) != nullptr;
  });
  const SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new FunctionTask([] {})));
  EXPECT_TRUE(GetTaskManager().RunSession(session, false, frame));
  EXPECT_TRUE(progressShown);

  // A remote command of two records adds both servers; the same one again is known; a command
  // whose size holds 131 bytes carries no record.
  const std::string sender = LUMIVANE_BINARY_DIR "/tests/console_shell_remote_command_sender";
  EXPECT_EQ(RunBesideTheConsole(sender, {"-", "127.0.0.1", "1", "127.0.0.1", "2"}), 0);
  EXPECT_EQ(RunBesideTheConsole(sender, {"-", "127.0.0.1", "1"}), 0);
  EXPECT_EQ(RunBesideTheConsole(sender, {"131", "127.0.0.1", "3"}), 0);
  // Records whose port is no port add nothing.
  EXPECT_EQ(RunBesideTheConsole(sender, {"-", "127.0.0.1", "0", "127.0.0.1", "65536", "127.0.0.1", "-1"}), 0);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "0")).Get(), nullptr);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "65536")).Get(), nullptr);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "-1")).Get(), nullptr);
  EXPECT_NE(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "1")).Get(), nullptr);
  EXPECT_NE(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "2")).Get(), nullptr);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(HostID("127.0.0.1", "3")).Get(), nullptr);
  const std::string commanded = ReadFile(log);
  EXPECT_EQ(Count(commanded, " added"), 2u) << commanded;
  EXPECT_EQ(Count(commanded, "already exists (commandType=0)"), 1u) << commanded;
  EXPECT_EQ(Count(commanded, "OnCopyData>> serverIndex="), 6u) << commanded;
  EXPECT_EQ(Count(commanded, "is out of range"), 3u) << commanded;

  // An exception that a window procedure lets out is logged with the call stack; the loop goes on.
  constexpr uint32_t kThrowingMessage = ui::msg::kApp + 0x7F;
  frame->OnMessage(kThrowingMessage, [](uintptr_t, intptr_t) -> intptr_t { throw std::runtime_error("broken row"); });
  ASSERT_TRUE(frame->Post(kThrowingMessage));
  EXPECT_TRUE(ui::testing::PumpUntil([&] {
    return ReadFile(log).find("LumivaneManagementConsoleApp::ProcessWndProcException broken row") != std::string::npos;
  }));
  EXPECT_NE(ReadFile(log).find("console_shell_gui_tests("), std::string::npos) << "the stack's frames follow";

  // The close box puts the window into the tray while the tray is on...
  frame->Send(ui::msg::kClose);
  EXPECT_TRUE(ui::Window::IsWindow(frame->handle()));
  EXPECT_FALSE(frame->IsVisible());
  frame->ShowConsole();
  EXPECT_TRUE(frame->IsVisible());
  // ...and asks the exit question without it; No leaves everything as it was.
  GetConfigurationManager().GetApplicationOptions().SetTrayAllowed(false);
  script.AnswerTaskDialog(Press(ui::id::kNo));
  frame->Send(ui::msg::kClose);
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[1].content, "Do you want to exit?");
  EXPECT_EQ(script.task_dialogs_shown()[1].title, "Lumivane Management Console");
  EXPECT_TRUE(ui::Window::IsWindow(frame->handle()));
  EXPECT_TRUE(frame->GetTrayIcon()->IsEnabled());
  script.AnswerTaskDialog(Press(ui::id::kYes));
  frame->Send(ui::msg::kClose);
  EXPECT_FALSE(ui::Window::IsWindow(frame->handle()));

  app.ExitInstance();
  const std::string ended = ReadFile(log);
  EXPECT_NE(ended.find("* MANAGEMENT CONSOLE CLOSED!*"), std::string::npos);
  const std::string configuration = ReadFile(home.path() + "/Lumivane/5/Console/LumivaneConsole.cfg");
  EXPECT_NE(configuration.find(port), std::string::npos) << "the configuration was saved with the server";
  EXPECT_EQ(script.unanswered(), 0);
  for (const char* variable : {"XDG_RUNTIME_DIR", os::kRuntimeFolderVariable, os::kGlobalRuntimeFolderVariable,
                               "LUMIVANE_CONTROL_PASSWORD"}) {
    unsetenv(variable);
  }
}

// A console that is told to end (run.sh stops it with SIGTERM on Ctrl-C) still exits the
// ordered way: the services are released, the configuration is saved and the log is closed;
// also while its start-up waits on a question (a new node's storage pool).
TEST(ConsoleStartup, ATerminationSignalEndsTheConsoleThroughItsExit) {
  const os::testing::TempFolder nodeHome;
  const std::string data = nodeHome.path() + "/node";
  storage_service::StorageNode node(storage_service::testing::LoopbackNodeSettings(data));
  std::string error;
  ASSERT_TRUE(node.Start(&error)) << error;
  setenv("LUMIVANE_CONTROL_PASSWORD", storage_service::testing::ReadControlPassword(data).c_str(), 1);
  const std::vector<std::string> alone = {"/NoTray"};
  const std::vector<std::string> connecting = {"/Autoconnect", std::to_string(node.control_port()), "/NoTray"};
  const struct {
    int signal;
    const std::vector<std::string>& arguments;
  } cases[] = {{SIGTERM, alone}, {SIGHUP, alone}, {SIGINT, alone}, {SIGTERM, connecting}};
  for (const auto& [signal, arguments] : cases) {
    SCOPED_TRACE(std::string(strsignal(signal)).append(" ").append(arguments.front()));
    const os::testing::TempFolder home;
    ASSERT_TRUE(UseConsoleFolders(home));

    test_support::ChildProcess console;
    ASSERT_TRUE(console.Start(LUMIVANE_BINARY_DIR "/bin/LumivaneManagementConsole", arguments, &error)) << error;
    // Its window answers on its endpoint once the message loop runs.
    ASSERT_TRUE(ui::testing::PumpUntil(
        [] { return ui::RemoteWindow::Find(ConsoleMainFrame::kClassName).has_value(); }, 30000))
        << console.output();
    EXPECT_EQ(console.Stop(signal), 0) << console.output();

    const std::filesystem::path logs = home.path() + "/Lumivane/5/Console/consolelogs";
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) log += ReadFile(entry.path().string());
    EXPECT_NE(log.find("* MANAGEMENT CONSOLE CLOSED!*"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/Lumivane/5/Console/LumivaneConsole.cfg"));
  }
  for (const char* variable : {"XDG_RUNTIME_DIR", os::kRuntimeFolderVariable, os::kGlobalRuntimeFolderVariable,
                               "LUMIVANE_CONTROL_PASSWORD"}) {
    unsetenv(variable);
  }
}

// A console started with `display` as its DISPLAY, its configuration (and so its log) in
// `config`, and `more` variables; false with the reason in `error`.
bool StartConsoleOn(test_support::ChildProcess& console, const std::string& display, const std::string& config,
                    std::string* error, const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + config};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back(LUMIVANE_BINARY_DIR "/bin/LumivaneManagementConsole");
  arguments.push_back("/NoTray");
  return console.Start("/usr/bin/env", arguments, error);
}

// Whether a console's window answers on `display`, as a process of that display finds it.
bool AnswersOn(const std::string& display) {
  const char* old = std::getenv("DISPLAY");
  const std::string kept = old != nullptr ? old : "";
  setenv("DISPLAY", display.c_str(), 1);
  const bool found = ui::RemoteWindow::Find(ConsoleMainFrame::kClassName).has_value();
  if (kept.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", kept.c_str(), 1);
  }
  return found;
}

std::string LogsOf(const std::string& config) {
  std::string text;
  const std::filesystem::path logs = config + "/Lumivane/5/Console/consolelogs";
  if (!std::filesystem::exists(logs)) return text;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) text += ReadFile(entry.path().string());
  return text;
}

// One console for each user and display: a start on the display of a running console (however
// the display is spelt, whatever the user's name) hands over to it and ends; a start on another
// display, or one whose name is odd, runs a console of its own; of two starts racing on a new
// display one runs and the other hands over once the first one's window is up.
TEST(ConsoleStartup, OneConsoleForEachUserAndDisplay) {
  const os::testing::TempFolder home;
  ASSERT_TRUE(UseConsoleFolders(home));
  std::string error;
  test_support::ChildProcess first;
  ASSERT_TRUE(StartConsoleOn(first, ":41", home.path() + "/first", &error)) << error;
  ASSERT_TRUE(ui::testing::PumpUntil([] { return AnswersOn(":41"); }, 30000)) << first.output();

  // Another display: a console of its own.
  test_support::ChildProcess other;
  ASSERT_TRUE(StartConsoleOn(other, ":42", home.path() + "/other", &error)) << error;
  ASSERT_TRUE(ui::testing::PumpUntil([] { return AnswersOn(":42"); }, 30000)) << other.output();
  EXPECT_TRUE(first.IsRunning());

  // The first display spelt otherwise, by a user whose name and home hold blanks: hands over.
  test_support::ChildProcess again;
  const std::string blankHome = home.path() + "/john smith";
  ASSERT_TRUE(std::filesystem::create_directories(blankHome));
  ASSERT_TRUE(StartConsoleOn(again, "unix:41.0", blankHome + "/config", &error,
                             {"USER=john smith", "LOGNAME=john smith", "HOME=" + blankHome}))
      << error;
  std::optional<int> status;
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return (status = again.WaitForExit(0)).has_value(); }, 60000));
  EXPECT_EQ(*status, 0) << again.output();
  EXPECT_NE(LogsOf(blankHome + "/config").find("handed over to the running console"), std::string::npos)
      << LogsOf(blankHome + "/config");

  // Two starts racing on a display where no console runs.
  test_support::ChildProcess racers[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(StartConsoleOn(racers[i], ":43", home.path() + "/racer" + std::to_string(i), &error)) << error;
  }
  int ended = -1;
  ASSERT_TRUE(ui::testing::PumpUntil(
      [&] {
        for (int i = 0; i < 2; ++i) {
          if ((status = racers[i].WaitForExit(0)).has_value()) ended = i;
        }
        return ended >= 0;
      },
      60000));
  EXPECT_EQ(*status, 0) << racers[ended].output();
  EXPECT_TRUE(racers[1 - ended].IsRunning()) << "one of the two runs";
  EXPECT_TRUE(AnswersOn(":43"));
  EXPECT_NE(LogsOf(home.path() + "/racer" + std::to_string(ended)).find("handed over to the running console"),
            std::string::npos)
      << "the loser waited for the winner's window and handed over to it";

  // A display with an odd name is a display of its own, kept in one folder of the user's.
  const std::string odd = "../../x y\\z:1";
  test_support::ChildProcess oddOne;
  ASSERT_TRUE(StartConsoleOn(oddOne, odd, home.path() + "/odd", &error)) << error;
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return AnswersOn(odd); }, 30000)) << oddOne.output();
  for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/runtime/lumivane-windows")) {
    EXPECT_TRUE(entry.is_directory()) << entry.path();
    EXPECT_LE(entry.path().filename().string().size(), 24u) << entry.path();
  }

  for (test_support::ChildProcess* running : {&first, &other, &racers[1 - ended], &oddOne}) {
    EXPECT_EQ(running->Stop(SIGTERM), 0) << running->output();
  }
  for (const char* variable : {"XDG_RUNTIME_DIR", os::kRuntimeFolderVariable, os::kGlobalRuntimeFolderVariable}) {
    unsetenv(variable);
  }
}

// A start while a console of this user and display holds the instance but has no window yet
// (still starting) waits for it, and runs itself once that one ends.
TEST(ConsoleStartup, AStartWaitsForAConsoleStillStartingAndRunsOnceItEnds) {
  const os::testing::TempFolder home;
  ASSERT_TRUE(UseConsoleFolders(home));
  // What a console still starting holds: the instance, and no window to answer yet.
  os::NamedMutex starting;
  bool existed = true;
  ASSERT_EQ(os::NamedMutex::Create(ConsoleGlobals::kSingleInstanceMutexName, true, &starting, &existed),
            os::kErrorSuccess);
  ASSERT_FALSE(existed);
  std::string error;
  test_support::ChildProcess waiting;
  const std::string config = home.path() + "/waiting";
  ASSERT_TRUE(StartConsoleOn(waiting, "", config, &error)) << error;
  ASSERT_TRUE(ui::testing::PumpUntil(
      [&] { return LogsOf(config).find("runs: waiting for its window") != std::string::npos; }, 30000))
      << waiting.output();
  EXPECT_TRUE(waiting.IsRunning());
  starting.Close();
  ASSERT_TRUE(ui::testing::PumpUntil([] { return AnswersOn(""); }, 30000)) << waiting.output();
  EXPECT_NE(LogsOf(config).find("the running console has ended: this one starts"), std::string::npos);
  EXPECT_EQ(waiting.Stop(SIGTERM), 0) << waiting.output();
  for (const char* variable : {"XDG_RUNTIME_DIR", os::kRuntimeFolderVariable, os::kGlobalRuntimeFolderVariable}) {
    unsetenv(variable);
  }
}

// A console that holds the instance and never answers is told of after the wait, and this
// start ends.
TEST(ConsoleStartup, AConsoleThatNeverAnswersIsToldOfAfterTheWait) {
  const os::testing::TempFolder home;
  ASSERT_TRUE(UseConsoleFolders(home));
  os::NamedMutex silent;
  bool existed = true;
  ASSERT_EQ(os::NamedMutex::Create(ConsoleGlobals::kSingleInstanceMutexName, true, &silent, &existed),
            os::kErrorSuccess);
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  ConsoleGlobals globals({"LumivaneManagementConsole", "/NoTray"});
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(ui::id::kOk));
  // The wait's first pause, then past its end.
  std::thread mover([&] {
    clock.AwaitSleepers(1);
    clock.Advance(60000);
  });
  EXPECT_FALSE(globals.App().InitInstance());
  mover.join();
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content,
            "A console of this user already runs on this display but does not answer. Close it, or wait until it "
            "has started, and try again.");
  globals.App().ExitInstance();
  for (const char* variable : {"XDG_RUNTIME_DIR", os::kRuntimeFolderVariable, os::kGlobalRuntimeFolderVariable}) {
    unsetenv(variable);
  }
}

}  // namespace
