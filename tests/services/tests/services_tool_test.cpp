/*
 * Runs the service tool as a separate process and judges it from outside, by its exit status, its
 * printed text, the service's log and the status that the operating-system layer reports here. The
 * fixture points the registry and services folders into a temporary folder through environment
 * variables, so the tool, the services and this process work on the same records. A test typically
 * creates a service, starts it, waits for its ready line and stops it. Process handles taken
 * before a stop or kill then show whether that very process has ended.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "build_tree_paths.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service.h"
#include "platform/os/service_state.h"
#include "tests/support/child_process.h"
#include "tests/support/file_lines.h"
#include "tests/support/stopping_line.h"
#include "tests/support/temporary_folder.h"

namespace {

using test_support::ChildProcess;

const std::string kTool = LUMIVANE_BINARY_DIR "/bin/lumivane-services";
// The program that the tests install as a service. They read its log for its arguments, an
// identity line, a "ready " line and, after an orderly stop, a last line "stopping".
const std::string kProbe = LUMIVANE_BINARY_DIR "/tests/platform_os_service_probe";
const std::string kHost = LUMIVANE_BINARY_DIR "/bin/lumivane-service-host";

class ServicesToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool's processes inherit the folders.
    setenv(os::kRegistryFolderVariable, (folder_.path() + "/registry").c_str(), 1);
    setenv(os::kServicesFolderVariable, (folder_.path() + "/services").c_str(), 1);
  }
  // Services outlive the tool, so a test that stopped early at an ASSERT could leave one running.
  // The names are those the tests create, and one that does not exist fails the query and is
  // passed over. The variables are unset last because the lookups above still depend on them.
  void TearDown() override {
    for (const char* name : {"Probe", "Stubborn", "-Probe"}) {
      os::ServiceStatus status;
      if (os::QueryServiceStatus(name, &status) == os::kErrorSuccess && status.state != os::ServiceState::kStopped) {
        os::StopService(name);
      }
    }
    unsetenv(os::kRegistryFolderVariable);
    unsetenv(os::kServicesFolderVariable);
  }

  static ChildProcess::RunResult Tool(std::vector<std::string> arguments) {
    ChildProcess::RunResult result = ChildProcess::Run(kTool, arguments);
    // This stays empty even when the tool reports a failure: its messages, standard error
    // included, are read from the result's output.
    EXPECT_EQ(result.error, "");
    return result;
  }

  // Starts the service through the tool and waits for the probe's ready line: until then it may
  // not handle SIGTERM yet, and a stop would end it with 143 instead of its own exit.
  static void StartReady(const std::string& name) {
    // Measured before the start, so that the ready line of an earlier run in the same log does not
    // count. A service that is started twice in one test depends on this.
    const std::size_t from = test_support::FileLength(os::ServiceLogPath(name));
    // A failed ASSERT leaves only this function, and the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(Tool({"start", name}).exit_status, 0);
    ASSERT_TRUE(test_support::WaitForLineInFile(os::ServiceLogPath(name), "ready ", from, 30000)) << Log(name);
  }

  // Gives an empty string when the log does not exist yet.
  static std::string Log(const std::string& name) {
    std::ifstream file(os::ServiceLogPath(name));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  // The service's process, watched by this test.
  static std::unique_ptr<os::Process> Watch(int pid) {
    std::unique_ptr<os::Process> process;
    // The number and the start time together name one process, even if the number is later given
    // to another. The result is null when no start time can be read, so callers assert on it
    // before use.
    const std::optional<std::uint64_t> started = os::ProcessStartTime(pid);
    if (started) os::Process::Watch(pid, *started, &process);
    return process;
  }

  test_support::TemporaryFolder folder_{"lumivane-services"};
};

TEST_F(ServicesToolTest, AServiceOutlivesTheToolThatStartedItAndStops) {
  // The spaces, quotes, semicolon and bar must reach the program unchanged. The log check below
  // would show an argument that had been split, unquoted or run through a shell.
  ChildProcess::RunResult created = Tool({"create", "Probe", kProbe, "two words", "\"quoted\"", "it's", "a;b|c"});
  ASSERT_EQ(created.exit_status, 0) << created.output;
  EXPECT_EQ(created.output, "");
  StartReady("Probe");  // the starting process has ended here
  const ChildProcess::RunResult listed = Tool({"list"});
  ASSERT_EQ(listed.exit_status, 0) << listed.output;
  os::ServiceStatus status;
  ASSERT_EQ(os::QueryServiceStatus("Probe", &status), os::kErrorSuccess);
  ASSERT_GT(status.process_id, 0);
  // The tool's list must agree with the process number that the layer reports to this process.
  EXPECT_EQ(listed.output, "Probe\trunning\t" + std::to_string(status.process_id) + "\n");
  const std::unique_ptr<os::Process> program = Watch(status.process_id);
  ASSERT_NE(program, nullptr) << "the program runs";
  // A wait of zero only polls. The time-out shows that the program still runs, so its end after
  // the stop is the stop's doing.
  EXPECT_EQ(program->Wait(0), os::kErrorWaitTimeout);

  const ChildProcess::RunResult stopped = Tool({"stop", "Probe"});
  EXPECT_EQ(stopped.exit_status, 0) << stopped.output;
  EXPECT_TRUE(program->HasEnded()) << "stop returns once the program has ended";
  EXPECT_EQ(Tool({"list"}).output, "Probe\tstopped\t0\n");
  EXPECT_TRUE(Log("Probe").starts_with(
      "argument 1: two words\nargument 2: \"quoted\"\nargument 3: it's\nargument 4: a;b|c\n"))
      << Log("Probe");
  // The program's own last line shows that it handled the stop itself and was not killed.
  EXPECT_TRUE(Log("Probe").ends_with("stopping\n")) << Log("Probe");
  EXPECT_EQ(Tool({"delete", "Probe"}).exit_status, 0);
  EXPECT_EQ(Tool({"list"}).output, "");
}

TEST_F(ServicesToolTest, FailuresExitWith1AndTheErrorOnStandardError) {
  ASSERT_EQ(Tool({"create", "Probe", kProbe}).exit_status, 0);
  // The ready line is not awaited, since the cases below need only a service that counts as
  // running.
  ASSERT_EQ(Tool({"start", "Probe"}).exit_status, 0);
  // Commands that are well formed but refused, each ending with exit status 1. Creating 'probe'
  // collides with 'Probe', so service names match without regard to case, and deleting a running
  // service gives the same error 1056 as starting it twice.
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"start", "Probe"},
       "lumivane-services: cannot start service 'Probe': error 1056: An instance of the service is already running.\n"},
      {{"create", "probe", kProbe},
       "lumivane-services: cannot create service 'probe': error 1073: The specified service already exists.\n"},
      {{"stop", "Nope"},
       "lumivane-services: cannot stop service 'Nope': error 1060: The specified service does not exist as an "
       "installed service.\n"},
      {{"delete", "Probe"},
       "lumivane-services: cannot delete service 'Probe': error 1056: An instance of the service is already "
       "running.\n"},
  };
  for (const Case& c : cases) {
    const ChildProcess::RunResult result = Tool(c.arguments);
    EXPECT_EQ(result.exit_status, 1) << c.arguments[0];
    EXPECT_EQ(result.output, c.output);
  }
  // The refusals left the service running, so one stop succeeds and the next finds it already
  // stopped, which is error 1062.
  ASSERT_EQ(Tool({"stop", "Probe"}).exit_status, 0);
  const ChildProcess::RunResult again = Tool({"stop", "Probe"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_EQ(again.output, "lumivane-services: cannot stop service 'Probe': error 1062: The service has not been "
                          "started.\n");
  // Wrong command lines exit with 2, which tells them apart from the refused commands above. Where
  // the arguments do not fit the command, the message quotes the words back joined by spaces, so
  // "create" and "Probe" appear as 'create Probe'.
  const struct {
    std::vector<std::string> words;
    std::string problem;
  } wrong[] = {
      {{}, "missing COMMAND"},
      {{"create", "Probe"}, "command create NAME PROGRAM [ARG...], not 'create Probe'"},
      {{"list", "x"}, "command list, not 'list x'"},
      {{"restart", "Probe"}, "unknown command 'restart'"},
      {{"start"}, "command start NAME, not 'start'"},
  };
  for (const auto& c : wrong) {
    const ChildProcess::RunResult result = Tool(c.words);
    EXPECT_EQ(result.exit_status, 2);
    // Only the problem and the first usage line are fixed here, so the rest of the usage text may
    // change without breaking the test.
    EXPECT_TRUE(result.output.starts_with("lumivane-services: " + c.problem +
                                          "\nusage: lumivane-services create NAME PROGRAM [ARG...]\n"))
        << result.output;
  }
}

// The words after a created service's program are its own, options of the tool's or not, and a
// name that looks like an option reaches the service's host whole.
TEST_F(ServicesToolTest, ANameAndArgumentsThatLookLikeOptionsAreTheServicesOwn) {
  // No "--" separator is used: the tool must take the word after the command as the name even
  // though it starts with a dash. The same holds for start, stop and delete below.
  ASSERT_EQ(Tool({"create", "-Probe", kProbe, "--help", "--version", "-h"}).exit_status, 0);
  StartReady("-Probe");
  const std::string log = Log("-Probe");
  EXPECT_NE(log.find("argument 1: --help\nargument 2: --version\nargument 3: -h\n"), std::string::npos) << log;
  EXPECT_EQ(Tool({"stop", "-Probe"}).exit_status, 0);
  EXPECT_EQ(Tool({"delete", "-Probe"}).exit_status, 0);
}

TEST_F(ServicesToolTest, AKilledServiceShowsStoppedWithStatus137) {
  ASSERT_EQ(Tool({"create", "Probe", kProbe}).exit_status, 0);
  ASSERT_EQ(Tool({"start", "Probe"}).exit_status, 0);
  os::service_detail::ServiceRecord record;
  ASSERT_EQ(os::service_detail::ReadRecord("Probe", &record), os::kErrorSuccess);
  std::unique_ptr<os::Process> host;
  // The host is watched before its program is killed, because it exits soon afterwards and might
  // then no longer be found.
  ASSERT_EQ(os::Process::Watch(record.host_pid, record.host_start, &host), os::kErrorSuccess);
  // Through the recorded start time too: a number read from a file may name another process.
  std::unique_ptr<os::Process> program;
  ASSERT_EQ(os::Process::Watch(record.pid, record.pid_start, &program), os::kErrorSuccess);
  ASSERT_EQ(program->Signal(SIGKILL), os::kErrorSuccess);
  // Without this wait, the list below could still read the record from before the kill.
  ASSERT_EQ(host->Wait(os::kInfinite), os::kErrorSuccess) << "the host records the end, then exits";
  EXPECT_EQ(Tool({"list"}).output, "Probe\tstopped\t0\n");
  os::ServiceStatus status;
  ASSERT_EQ(os::QueryServiceStatus("Probe", &status), os::kErrorSuccess);
  // 137 is 128 + 9, the shell's way of writing an end by SIGKILL.
  EXPECT_EQ(status.exit_code, 137u);
  // The service already counts as stopped, so a stop is refused just as after an ordinary end.
  EXPECT_EQ(Tool({"stop", "Probe"}).exit_status, 1);
  StartReady("Probe");  // and it starts again
  ASSERT_EQ(Tool({"stop", "Probe"}).exit_status, 0);
  ASSERT_EQ(os::QueryServiceStatus("Probe", &status), os::kErrorSuccess);
  // The second run's orderly end has replaced the 137 of the first.
  EXPECT_EQ(status.exit_code, 0u);
}

// A host stopped from outside passes the stop on to its program and records its end, never
// leaving the service running without its host; its log names who sent the stop. The host is
// started as the service manager starts it, its standard error on the service's log.
TEST_F(ServicesToolTest, AStoppedHostStopsItsProgramAndSaysWhoStoppedIt) {
  ASSERT_EQ(Tool({"create", "Probe", kProbe}).exit_status, 0);
  const std::string log = os::ServiceLogPath("Probe");
  // Taken before the host starts, so only a ready line of this run is accepted.
  const std::size_t from = test_support::FileLength(log);
  ChildProcess host;
  std::string error;
  // With exec the shell turns into the host, so the SIGTERM below reaches the host itself and not
  // a shell around it. Only standard error goes to the log; standard output stays with the test,
  // which reads the "started " line from it.
  ASSERT_TRUE(host.Start("/bin/sh", {"-c", "exec '" + kHost + "' Probe 2>>'" + log + "'"}, &error)) << error;
  const std::optional<std::string> started = host.WaitForLine("started ", 30000);
  ASSERT_TRUE(started) << host.output();
  // The number after the prefix is the program's process: "started 4242" gives 4242.
  const std::unique_ptr<os::Process> program = Watch(std::stoi(started->substr(std::strlen("started "))));
  ASSERT_NE(program, nullptr);
  // The host reports the start before the program is known to be ready. Waiting for the program's
  // own line makes sure that it can handle the stop passed on to it.
  ASSERT_TRUE(test_support::WaitForLineInFile(log, "ready ", from, 30000)) << Log("Probe");
  ASSERT_TRUE(host.Signal(SIGTERM));
  EXPECT_EQ(host.WaitForExit(30000), 0) << host.output();
  EXPECT_TRUE(program->HasEnded());
  // The expected line is built for a SIGTERM sent from this process, so it checks the sender as
  // well as the signal.
  EXPECT_NE(Log("Probe").find("lumivane-service-host: " + test_support::StoppingLineFromHere("SIGTERM")),
            std::string::npos)
      << Log("Probe");
  // The host's line must come before this one: the program's last word still ends the log.
  EXPECT_TRUE(Log("Probe").ends_with("stopping\n")) << Log("Probe");
  EXPECT_EQ(Tool({"list"}).output, "Probe\tstopped\t0\n");
}

TEST_F(ServicesToolTest, AServiceThatIgnoresSigtermIsKilledAtItsTimeOut) {
  // The option is an argument of the probe, stored with the service and handed over at each start.
  ASSERT_EQ(Tool({"create", "Stubborn", kProbe, "--ignore-term"}).exit_status, 0);
  os::ServiceConfig config;
  ASSERT_EQ(os::QueryServiceConfig("Stubborn", &config), os::kErrorSuccess);
  // A short limit keeps the test from sitting out the configured one. The configuration is read,
  // changed in one field and written back whole, so the other settings stay as created, and this
  // happens before the start.
  config.preshutdown_timeout_ms = 200;
  ASSERT_EQ(os::ChangeServiceConfig("Stubborn", config), os::kErrorSuccess);
  StartReady("Stubborn");
  os::ServiceStatus status;
  ASSERT_EQ(os::QueryServiceStatus("Stubborn", &status), os::kErrorSuccess);
  const std::unique_ptr<os::Process> program = Watch(status.process_id);
  ASSERT_NE(program, nullptr);
  // The stop still counts as a success when it had to kill the program. The difference shows in
  // the exit code 137 and in the missing "stopping" line.
  ASSERT_EQ(Tool({"stop", "Stubborn"}).exit_status, 0);
  EXPECT_TRUE(program->HasEnded());
  ASSERT_EQ(os::QueryServiceStatus("Stubborn", &status), os::kErrorSuccess);
  EXPECT_EQ(status.state, os::ServiceState::kStopped);
  EXPECT_EQ(status.exit_code, 137u);
  EXPECT_FALSE(Log("Stubborn").ends_with("stopping\n"));
}

TEST_F(ServicesToolTest, RootRunsAServiceUnderItsAccount) {
  // Running a program under another account takes root's rights, so other users skip the test.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(Tool({"create", "Probe", kProbe}).exit_status, 0);
  os::ServiceConfig config;
  ASSERT_EQ(os::QueryServiceConfig("Probe", &config), os::kErrorSuccess);
  config.account = "nobody";
  ASSERT_EQ(os::ChangeServiceConfig("Probe", config), os::kErrorSuccess);
  StartReady("Probe");
  ASSERT_EQ(Tool({"stop", "Probe"}).exit_status, 0);
  os::ProcessUser nobody;
  // The account's numbers differ between systems, so they are looked up and not written into the
  // test.
  ASSERT_EQ(os::LookUpUser("nobody", &nobody), os::kErrorSuccess);
  // The text after the group number closes it off: without it, an expected gid=99 would also match
  // gid=990.
  EXPECT_NE(Log("Probe").find("identity uid=" + std::to_string(nobody.uid) + " gid=" + std::to_string(nobody.gid) +
                              " groups="),
            std::string::npos)
      << Log("Probe");
}

TEST_F(ServicesToolTest, BootStartsTheAutomaticServices) {
  ASSERT_EQ(Tool({"create", "Probe", kProbe}).exit_status, 0);
  // Here it is an ordinary probe without the option to ignore SIGTERM; just the name is shared
  // with the other test.
  ASSERT_EQ(Tool({"create", "Stubborn", kProbe}).exit_status, 0);
  os::ServiceConfig config;
  ASSERT_EQ(os::QueryServiceConfig("Stubborn", &config), os::kErrorSuccess);
  EXPECT_EQ(config.start_type, os::ServiceStartType::kAutomatic) << "as an installer creates it";
  // Leaves one service that boot must start and one that it must pass over, so starting everything
  // would fail the test as surely as starting nothing.
  config.start_type = os::ServiceStartType::kDemand;
  ASSERT_EQ(os::ChangeServiceConfig("Stubborn", config), os::kErrorSuccess);
  ASSERT_EQ(Tool({"boot"}).exit_status, 0);
  const std::string listed = Tool({"list"}).output;
  // The running service's process number is not known beforehand, so the list is checked from its
  // two ends around that number.
  EXPECT_TRUE(listed.starts_with("Probe\trunning\t")) << listed;
  EXPECT_TRUE(listed.ends_with("Stubborn\tstopped\t0\n")) << listed;
}

}  // namespace
