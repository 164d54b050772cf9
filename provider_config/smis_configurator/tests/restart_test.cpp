// OK restarts the CIM server's service through the real Cimtuner in PEGASUS_HOME/bin: the
// service installed through it runs the CIM server with the provider, and after OK its process
// is a new one that wbemcli reaches; /norestart leaves it alone; a Cimtuner that fails is told.

#include <cstdio>
#include <filesystem>
#include <string>

#include "build_tree_paths.h"
#include "cim_provider/core/installation_settings.h"
#include "platform/os/service.h"
#include "platform/ui/app/wait_cursor.h"
#include "platform/ui/window/messages.h"
#include "provider_config/smis_configurator/service_restart.h"
#include "provider_config/smis_configurator/tests/configurator_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/cim_server.h"
#include "tests/support/file_lines.h"
#include "tests/support/provider_module_home.h"

namespace smis_configurator_test {
namespace {

using test_support::ChildProcess;

const std::string kCimtuner = LUMIVANE_BINARY_DIR "/bin/Cimtuner";
const std::string kServer = LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server";
const std::string kModule = LUMIVANE_BINARY_DIR "/lib/LumivaneProvider.so";
const char* const kCimUser = "smis";
const char* const kCimPassword = "Cim-user-pw";

ChildProcess::RunResult Cimtuner(const std::vector<std::string>& arguments) {
  return ChildProcess::Run(kCimtuner, arguments);
}

int ServiceProcess() {
  os::ServiceStatus status;
  if (os::QueryServiceStatus(kCimServiceName, &status) != os::kErrorSuccess) return -1;
  return status.state == os::ServiceState::kRunning ? status.process_id : 0;
}

// The HTTP port of the server's next "ready" line in the service log at or after byte `from`.
int ReadyPort(std::size_t from) {
  const std::optional<std::string> ready =
      test_support::WaitForLineInFile(os::ServiceLogPath(kCimServiceName), "ready ", from, 60'000);
  int http = 0, https = 0;
  if (!ready || std::sscanf(ready->c_str(), "ready http=%d https=%d", &http, &https) != 2) return 0;
  return http;
}

std::size_t LogSize() {
  std::error_code error;
  const auto size = std::filesystem::file_size(os::ServiceLogPath(kCimServiceName), error);
  return error ? 0 : static_cast<std::size_t>(size);
}

bool ServerAnswers(int port) {
  const ChildProcess::RunResult names = test_support::CimClassNames(
      "http://" + std::string(kCimUser) + ":" + kCimPassword + "@127.0.0.1:" + std::to_string(port));
  return names.exit_status == 0 && names.output.find("LUMIVANE_StorageSystem") != std::string::npos;
}

// Stops the service however the test ends, so that no server outlives it.
struct ServiceStopper {
  ~ServiceStopper() {
    if (ServiceProcess() > 0) os::StopService(kCimServiceName);
  }
};

using ConfiguratorRestart = ConfiguratorTest;

TEST_F(ConfiguratorRestart, OkRestartsTheServiceThroughCimtunerAndNorestartLeavesIt) {
  // The provider the CIM server loads starts without the installation's start-up pause (ten
  // seconds of each start): the restart is under test here, not the pause.
  ASSERT_TRUE(test_support::SetProviderTimings(0, cimple::InstallationSettings{}.refresh_period_ms));
  std::filesystem::create_symlink(kCimtuner, Home("bin/Cimtuner"));
  WriteConfiguration(ConfigurationText({{{"name", "images"}, {"type", "Image file"}, {"path", "/srv/images"}}}));

  // No service yet: both runs of Cimtuner fail, and the dialog says so.
  std::string told;
  ui::testing::TaskDialogAnswer answer = PressOk();
  answer.before = [&](ui::TaskDialog& box) {
    told = script_.task_dialogs_shown().back().content;
    ASSERT_NE(box.window(), nullptr);
    Screenshot(*box.window(), "restart_failed_message");
  };
  script_.AnswerTaskDialog(answer);
  Run({}, [](CConfiguratorDlg& dialog) { dialog.PressButton(ui::id::kOk); });
  const std::string program = Home("bin/Cimtuner");
  for (const char* action : {"--stop", "--start"}) {
    EXPECT_NE(told.find("'" + program + " " + action + " --name LumivaneSMISAgent' failed with exit status 1: "
                        "OpenService failed: The specified service does not exist as an installed service. "
                        "(code: 1060)."),
              std::string::npos)
        << told;
  }

  // The CIM server as the service, installed and started through Cimtuner.
  const ChildProcess::RunResult home = test_support::PrepareCimServerHome(Home(""), kCimUser, kCimPassword);
  ASSERT_EQ(home.exit_status, 0) << home.output;
  ASSERT_EQ(Cimtuner({"--genpegconf"}).exit_status, 0);
  const ChildProcess::RunResult installed =
      Cimtuner({"--install", "--name", kCimServiceName, "--path", kServer, "--home", Home(""), "--module", kModule,
                "--http-port", "0", "--https-port", "0"});
  ASSERT_EQ(installed.exit_status, 0) << installed.output;
  ServiceStopper stopper;
  ASSERT_EQ(Cimtuner({"--start", "--name", kCimServiceName}).exit_status, 0);
  const int first_port = ReadyPort(0);
  ASSERT_GT(first_port, 0);
  const int first_process = ServiceProcess();
  ASSERT_GT(first_process, 0);

  const std::size_t log_before = LogSize();
  const std::size_t boxes_before = script_.task_dialogs_shown().size();
  const int result = Run({}, [&](CConfiguratorDlg& dialog) {
    ItemAt(dialog.grid(), "Debug Settings/Log Level")->SetValue("4");
    EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
    // The runs go on off the UI thread: the dialog is busy, not frozen.
    EXPECT_TRUE(dialog.IsRestarting());
    EXPECT_TRUE(ui::IsWaitCursorShown());
    EXPECT_FALSE(dialog.GetDlgItem(ui::id::kOk)->IsEnabled());
    Screenshot(dialog, "restarting");
    EXPECT_FALSE(dialog.PressButton(ui::id::kCancel)) << "Cancel waits for the restart";
    dialog.Send(ui::msg::kClose);
    EXPECT_TRUE(dialog.IsCreated()) << "so does the close box";
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(script_.task_dialogs_shown().size(), boxes_before) << "nothing went wrong";
  EXPECT_FALSE(ui::IsWaitCursorShown());
  EXPECT_NE(ReadFile(ConfigPath()).find("<LogLevel>4</LogLevel>"), std::string::npos);
  const int second_process = ServiceProcess();
  EXPECT_GT(second_process, 0);
  EXPECT_NE(second_process, first_process);
  const int second_port = ReadyPort(log_before);
  ASSERT_GT(second_port, 0);
  EXPECT_TRUE(ServerAnswers(second_port));

  Run({"/norestart"}, [](CConfiguratorDlg& dialog) { dialog.PressButton(ui::id::kOk); });
  EXPECT_EQ(ServiceProcess(), second_process) << "norestart runs nothing";
  EXPECT_TRUE(ServerAnswers(second_port));
  EXPECT_EQ(script_.unanswered(), 0);
}

}  // namespace
}  // namespace smis_configurator_test
