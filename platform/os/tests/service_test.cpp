/*
 * Runs the service functions end to end with a real probe program: services are created in a
 * registry inside a temporary folder, started, stopped, killed and deleted, and the outcome is
 * read back from status, record and log. The fixture points two environment variables at that
 * folder before a test and kills whatever still runs after it. Where the probe's own reaction to a
 * stop matters, a test goes through StartReady first. Where a program dies without StopService,
 * the test waits for its host to record the end before it looks at the status.
 */
#include "platform/os/service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "build_tree_paths.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service_state.h"
#include "platform/os/tests/temp_folder.h"
#include "tests/support/file_lines.h"

namespace os {
namespace {

// The path lies in the build tree, so the probe has to be built before these tests can start a
// service.
const std::string kServiceProbe = LUMIVANE_BINARY_DIR "/tests/platform_os_service_probe";

// Counts matches that do not overlap: the search goes on needle.size() past each match, so "aaaa"
// holds "aa" twice, not three times. The needle must not be empty, or the search would never move
// forward.
size_t Count(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

// Every test gets a fresh fixture and so its own registry and services folder, which is why names
// such as "Probe" can be used again from test to test.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument lets the test's folder replace a value that was already in the
    // environment.
    setenv(kRegistryFolderVariable, (folder_ / "registry").c_str(), 1);
    setenv(kServicesFolderVariable, (folder_ / "services").c_str(), 1);
  }
  void TearDown() override {
    // Nothing outlives the test.
    std::vector<std::string> names;
    // The names have to be listed while the variables still point at the test's folder; once they
    // are unset, the call would look elsewhere.
    ServiceNames(&names);
    for (const std::string& name : names) {
      // Waits only when a signal was really sent. The wait also keeps the host from writing into
      // the folder while it is being removed, since folder_ goes only after TearDown.
      if (KillRecordedProgram(name)) AwaitRecordedEnd(name);
    }
    unsetenv(kRegistryFolderVariable);
    unsetenv(kServicesFolderVariable);
  }

  // The command line begins with the program itself, so the arguments given here start at index 1,
  // the number the probe logs them under.
  static ServiceConfig Probe(std::vector<std::string> arguments = {}) {
    ServiceConfig config;
    config.executable = kServiceProbe;
    config.display_name = "Probe";
    config.command_line = {kServiceProbe};
    config.command_line.insert(config.command_line.end(), arguments.begin(), arguments.end());
    return config;
  }

  static std::string Log(const std::string& name) {
    // A log that does not exist yet yields no characters, so the result is then an empty string
    // and not an error.
    std::ifstream file(ServiceLogPath(name));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  // Kills the program the service's record names, while the record's id still names it (its
  // start time is the recorded one): a program that ended is never signalled, nor another
  // process that took its id. False when no program of the record runs.
  static bool KillRecordedProgram(const std::string& name) {
    service_detail::ServiceRecord record;
    std::unique_ptr<Process> program;
    // The order of the two calls matters: Watch needs the id and start time that ReadRecord has
    // just filled in.
    if (service_detail::ReadRecord(name, &record) != kErrorSuccess ||
        Process::Watch(record.pid, record.pid_start, &program) != kErrorSuccess) {
      return false;
    }
    // A signal that could not be sent counts as false too, so TearDown does not wait for an end
    // that nothing has caused.
    return program->Signal(SIGKILL) == kErrorSuccess;
  }

  // Waits until the service host has recorded the end of the service's program: the host exits
  // right after it.
  static void AwaitRecordedEnd(const std::string& name) {
    service_detail::ServiceRecord record;
    ASSERT_EQ(service_detail::ReadRecord(name, &record), kErrorSuccess);
    std::unique_ptr<Process> host;
    // A host that can no longer be watched is taken to have ended, which leaves nothing to wait
    // for.
    if (Process::Watch(record.host_pid, record.host_start, &host) == kErrorSuccess) host->Wait(kInfinite);
  }

  // Starts the service and waits for the probe's ready line: until then it may not handle
  // SIGTERM yet, and a stop would end it with 143 instead of its own exit.
  static void StartReady(const std::string& name) {
    // Taken before the start because the log is kept from run to run: a ready line of an earlier
    // run would otherwise end the wait at once.
    const std::size_t from = test_support::FileLength(ServiceLogPath(name));
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(StartService(name), kErrorSuccess);
    ASSERT_TRUE(test_support::WaitForLineInFile(ServiceLogPath(name), "ready ", from, 30000)) << Log(name);
  }

  static ServiceStatus Status(const std::string& name) {
    ServiceStatus status;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(QueryServiceStatus(name, &status), kErrorSuccess);
    return status;
  }

  // Built before SetUp and destroyed after TearDown, so the folder is there for the whole life of
  // the services in it.
  testing::TempFolder folder_;
};

TEST_F(ServiceTest, TheRegistryHoldsWhatAnInstallerWrites) {
  ServiceConfig config = Probe({"with blank", "--flag"});
  config.description = "Lumivane SMI-S Agent CIMOM";
  config.start_type = ServiceStartType::kAutomatic;
  config.delayed_automatic_start = true;
  config.preshutdown_timeout_ms = 1500;
  config.dependencies = {"Tcpip", "Afd"};
  ASSERT_EQ(CreateService("Agent", config), kErrorSuccess);
  ServiceConfig read;
  // The service was created as "Agent". This look-up and the later change under "agent" both have
  // to reach that same entry.
  ASSERT_EQ(QueryServiceConfig("AGENT", &read), kErrorSuccess) << "names compare without case";
  EXPECT_EQ(read.executable, config.executable);
  EXPECT_EQ(read.display_name, "Probe");
  EXPECT_EQ(read.description, config.description);
  EXPECT_EQ(read.start_type, ServiceStartType::kAutomatic);
  EXPECT_TRUE(read.delayed_automatic_start);
  EXPECT_EQ(read.preshutdown_timeout_ms, 1500u);
  EXPECT_EQ(read.dependencies, config.dependencies);
  EXPECT_EQ(read.command_line, config.command_line);
  RegistryKey parameters;
  // Reads the key directly and not through the service functions, so that the place and type of
  // the stored command line are checked as well, not just that it survives a round trip.
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Agent\\Parameters",
                              &parameters),
            kErrorSuccess);
  RegistryValue command_line;
  ASSERT_EQ(parameters.QueryValue("CommandLine", &command_line), kErrorSuccess);
  EXPECT_EQ(command_line, RegistryValue::MultiString(config.command_line));
  config.account = "nobody";
  config.display_name = "Changed";
  ASSERT_EQ(ChangeServiceConfig("agent", config), kErrorSuccess);
  ASSERT_EQ(QueryServiceConfig("Agent", &read), kErrorSuccess);
  EXPECT_EQ(read.display_name, "Changed");
  EXPECT_EQ(read.account, "nobody");
  std::vector<std::string> names;
  ASSERT_EQ(ServiceNames(&names), kErrorSuccess);
  // One name in its first spelling shows that the change made under "agent" did not add a second
  // service.
  EXPECT_EQ(names, std::vector<std::string>{"Agent"});
}

TEST_F(ServiceTest, CallersGetTheWindowsNumbers) {
  ASSERT_EQ(CreateService("Probe", Probe()), kErrorSuccess);
  // An account that does not exist is refused at creation already; one that disappears later only
  // shows at the start.
  ServiceConfig bad_account = Probe();
  bad_account.account = "lumivane-no-such-user";
  ServiceConfig disabled = Probe();
  disabled.start_type = ServiceStartType::kDisabled;
  ASSERT_EQ(CreateService("Off", disabled), kErrorSuccess);
  ServiceStatus status;
  // The calls run while the array is initialised, in the order written, so each row meets the
  // state the rows above it left. "second start" needs "first start" before it, and "delete"
  // succeeds only because "stop" came first. Moving a row can change what others return.
  struct Case {
    const char* what;
    ErrorCode got;
    ErrorCode expected;
  } cases[] = {
      {"second create", CreateService("Probe", Probe()), kErrorServiceExists},
      {"create in another case", CreateService("PROBE", Probe()), kErrorServiceExists},
      {"create with an unknown account", CreateService("Other", bad_account), kErrorInvalidServiceAccount},
      {"stop of a stopped service", StopService("Probe"), kErrorServiceNotActive},
      {"start of a disabled service", StartService("Off"), kErrorServiceDisabled},
      {"start of an unknown service", StartService("Nope"), kErrorServiceDoesNotExist},
      {"stop of an unknown service", StopService("Nope"), kErrorServiceDoesNotExist},
      {"status of an unknown service", QueryServiceStatus("Nope", &status), kErrorServiceDoesNotExist},
      {"delete of an unknown service", DeleteService("Nope"), kErrorServiceDoesNotExist},
      {"first start", StartService("Probe"), kErrorSuccess},
      {"second start", StartService("probe"), kErrorServiceAlreadyRunning},
      {"delete of a running service", DeleteService("Probe"), kErrorServiceAlreadyRunning},
      {"stop", StopService("Probe"), kErrorSuccess},
      {"second stop", StopService("Probe"), kErrorServiceNotActive},
      {"delete", DeleteService("Probe"), kErrorSuccess},
      {"start of a deleted service", StartService("Probe"), kErrorServiceDoesNotExist},
      {"empty name", CreateService("", Probe()), kErrorInvalidName},
      {"name with a slash", CreateService("../escape", Probe()), kErrorInvalidName},
      {"name with a backslash", CreateService("a\\b", Probe()), kErrorInvalidName},
      {"name with a line feed", CreateService("a\nb", Probe()), kErrorInvalidName},
      {"name of a folder", StartService(".."), kErrorInvalidName},
  };
  // All the calls are done by now, so one mismatch does not keep the other rows from being
  // checked.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(ErrorText(kErrorServiceAlreadyRunning), "An instance of the service is already running.");
  EXPECT_EQ(ErrorText(kErrorServiceDoesNotExist), "The specified service does not exist as an installed service.");
  EXPECT_EQ(ErrorText(kErrorServiceNotActive), "The service has not been started.");
  EXPECT_EQ(ErrorText(kErrorServiceExists), "The specified service already exists.");
}

TEST_F(ServiceTest, AStartedServiceRunsItsCommandLineAndLogsItsOutput) {
  // The arguments contain a blank, both kinds of quote and a backslash, which would come out
  // changed if the command line were joined and split again on its way to the program.
  ASSERT_EQ(CreateService("Probe", Probe({"two words", "q\"uote", "it's", "a\\b", ""})), kErrorSuccess);
  StartReady("Probe");
  // Kept from before the stop, because the status of a stopped service shows process id 0 and the
  // log check below needs the real one.
  const ServiceStatus running = Status("Probe");
  EXPECT_EQ(running.state, ServiceState::kRunning);
  ASSERT_GT(running.process_id, 0);
  EXPECT_TRUE(ProcessStartTime(running.process_id));
  ServiceStatus stopped;
  ASSERT_EQ(StopService("Probe", &stopped), kErrorSuccess);
  EXPECT_EQ(stopped.state, ServiceState::kStopped);
  EXPECT_EQ(stopped.process_id, 0);
  EXPECT_EQ(stopped.exit_code, 0u);
  // The compared text ends at "groups=", since the list that follows depends on the user who runs
  // the tests.
  EXPECT_TRUE(Log("Probe").starts_with(
      "argument 1: two words\nargument 2: q\"uote\nargument 3: it's\nargument 4: a\\b\nargument 5: \n"
      "identity uid=" + std::to_string(getuid()) + " gid=" + std::to_string(getgid()) + " groups="))
      << Log("Probe");
  EXPECT_TRUE(Log("Probe").ends_with("ready " + std::to_string(running.process_id) + "\nstopping\n"));
  // The next run appends.
  StartReady("Probe");
  ASSERT_EQ(StopService("Probe"), kErrorSuccess);
  // One line from each of the two runs; a log emptied at the start would hold only one.
  EXPECT_EQ(Count(Log("Probe"), "stopping\n"), 2u) << Log("Probe");
}

TEST_F(ServiceTest, AServiceThatDiesShowsStoppedWithItsExitStatus) {
  ASSERT_EQ(CreateService("Probe", Probe()), kErrorSuccess);
  ASSERT_EQ(CreateService("Quick", Probe({"--exit=7"})), kErrorSuccess);
  // No wait for the ready line is needed here: SIGKILL cannot be handled, so it does not matter
  // how far the probe has come.
  ASSERT_EQ(StartService("Probe"), kErrorSuccess);
  ASSERT_TRUE(KillRecordedProgram("Probe"));
  // Without this wait the status could be read before the host has written down the exit.
  AwaitRecordedEnd("Probe");
  EXPECT_EQ(Status("Probe").state, ServiceState::kStopped);
  // 128 plus 9, the number of SIGKILL.
  EXPECT_EQ(Status("Probe").exit_code, 137u);
  EXPECT_EQ(StopService("Probe"), kErrorServiceNotActive);
  // The start counts as a success even though the program ends by itself straight away; its 7
  // shows up only in the status.
  ASSERT_EQ(StartService("Quick"), kErrorSuccess);
  AwaitRecordedEnd("Quick");
  EXPECT_EQ(Status("Quick").state, ServiceState::kStopped);
  EXPECT_EQ(Status("Quick").exit_code, 7u);
}

TEST_F(ServiceTest, StopWaitsThePreshutdownTimeOutThenKills) {
  // Time stands still until the test moves it, so the time-out can be checked to the millisecond
  // without waiting 20 real seconds.
  ManualClock clock;
  ScopedClockOverride override(clock);
  ServiceConfig stubborn = Probe({"--ignore-term"});
  stubborn.preshutdown_timeout_ms = 0;  // the default, 20 s
  ASSERT_EQ(CreateService("Stubborn", stubborn), kErrorSuccess);
  ASSERT_EQ(CreateService("Obedient", Probe()), kErrorSuccess);
  StartReady("Obedient");
  ServiceStatus obedient;
  ASSERT_EQ(StopService("Obedient", &obedient), kErrorSuccess) << "ends on SIGTERM without any move of the clock";
  EXPECT_EQ(obedient.state, ServiceState::kStopped);
  EXPECT_EQ(obedient.exit_code, 0u);

  StartReady("Stubborn");
  // Remembered now so that the process itself can be looked up later, whatever the service's
  // status says by then.
  const int pid = Status("Stubborn").process_id;
  ServiceStatus stubborn_status;
  // Starts as a failure, so that the success expected below can only come from the thread.
  ErrorCode stopped = kErrorGenFailure;
  // StopService returns only when the program has ended or been killed, so it runs on a thread of
  // its own while this one moves the clock.
  std::thread stopper([&] { stopped = StopService("Stubborn", &stubborn_status); });
  // The stop has to be waiting on the clock before time moves; an earlier advance could pass
  // before its time-out began to count.
  clock.AwaitBlockedWaiters(1);
  EXPECT_EQ(Status("Stubborn").state, ServiceState::kStopPending) << "seen by every caller";
  clock.Advance(kDefaultPreshutdownTimeoutMs - 1);
  // At 19,999 of 20,000 ms the stop has to be waiting again, which shows that it did not give up
  // early.
  clock.AwaitBlockedWaiters(1);
  EXPECT_TRUE(ProcessStartTime(pid)) << "still running a millisecond before the time-out";
  clock.Advance(1);
  // The join comes before the reads, since the thread writes both stopped and stubborn_status.
  stopper.join();
  EXPECT_EQ(stopped, kErrorSuccess);
  EXPECT_EQ(stubborn_status.state, ServiceState::kStopped);
  EXPECT_EQ(stubborn_status.exit_code, 137u);
  EXPECT_FALSE(ProcessStartTime(pid));
}

TEST_F(ServiceTest, ARecordedProcessThatIsNotTheServiceIsNeverSignalled) {
  ASSERT_EQ(CreateService("Probe", Probe()), kErrorSuccess);
  // The record is written by hand before any start, so the folder for it is made here.
  ASSERT_EQ(service_detail::MakeServicesFolder(), kErrorSuccess);
  // A record left behind whose process id now belongs to this test.
  service_detail::ServiceRecord stale;
  stale.state = ServiceState::kRunning;
  stale.pid = getpid();
  // The right id with a start time that is off by one stands for a process that took over the id.
  // Only the pair names a process, so this record must not match the running test.
  stale.pid_start = *ProcessStartTime(getpid()) + 1;
  stale.host_pid = getpid();
  // The host's pair is wrong in the same way, so neither half of the record names a living
  // process.
  stale.host_start = stale.pid_start;
  ASSERT_EQ(service_detail::WriteRecord("Probe", stale), kErrorSuccess);
  EXPECT_EQ(Status("Probe").state, ServiceState::kStopped);
  EXPECT_EQ(StopService("Probe"), kErrorServiceNotActive) << "this test is still alive, so nothing was sent";
  ASSERT_EQ(StartService("Probe"), kErrorSuccess) << "the stale record is replaced";
  EXPECT_EQ(Status("Probe").state, ServiceState::kRunning);
  // Start pending with a host that is gone, and a record that cannot be read, show stopped.
  ASSERT_EQ(StopService("Probe"), kErrorSuccess);
  // The record still carries the wrong start times, so the pending start has no host that could
  // finish it.
  stale.state = ServiceState::kStartPending;
  ASSERT_EQ(service_detail::WriteRecord("Probe", stale), kErrorSuccess);
  EXPECT_EQ(Status("Probe").state, ServiceState::kStopped);
  // Opening the stream empties the file first, so nothing of the old record is left to read.
  std::ofstream(service_detail::ServiceFile("Probe", ".state")) << "garbage";
  ServiceStatus status;
  EXPECT_EQ(QueryServiceStatus("Probe", &status), kErrorFileCorrupt);
  // The same record that makes a query fail must not make a start fail: the start writes a new
  // one.
  ASSERT_EQ(StartService("Probe"), kErrorSuccess) << "a broken record does not keep the service down";
  EXPECT_EQ(Status("Probe").state, ServiceState::kRunning);
}

TEST_F(ServiceTest, TheStateIsOwnerOnly) {
  ASSERT_EQ(CreateService("Probe", Probe()), kErrorSuccess);
  // Started first, so that the state, log and lock files are there to be checked.
  ASSERT_EQ(StartService("Probe"), kErrorSuccess);
  struct stat info {};
  ASSERT_EQ(stat(ServicesFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const char* suffix : {".state", ".log", ".lock"}) {
    ASSERT_EQ(stat(service_detail::ServiceFile("Probe", suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
  EXPECT_EQ(ServicesFolder(), folder_ / "services");
  // Only the services variable is removed. The registry one still points at folder_ / "registry",
  // and the default has to be its neighbour "services".
  unsetenv(kServicesFolderVariable);
  EXPECT_EQ(ServicesFolder(), folder_ / "services") << "beside the registry folder by default";
  // Set again because the probe is still running: TearDown needs this folder to find its record
  // and kill it.
  setenv(kServicesFolderVariable, (folder_ / "services").c_str(), 1);
}

TEST_F(ServiceTest, AServiceWithAnAccountRunsAsThatUser) {
  // Running a program as another user takes root rights, so the test is skipped without them.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ServiceConfig config = Probe();
  // The ".\" prefix means the local machine in Windows account names; the service has to run as
  // plain "nobody".
  config.account = ".\\nobody";
  ASSERT_EQ(CreateService("Probe", config), kErrorSuccess);
  StartReady("Probe");
  ASSERT_EQ(StopService("Probe"), kErrorSuccess);
  // The ids are looked up because those of "nobody" differ from system to system.
  ProcessUser nobody;
  ASSERT_EQ(LookUpUser("nobody", &nobody), kErrorSuccess);
  EXPECT_NE(Log("Probe").find("identity uid=" + std::to_string(nobody.uid) + " gid=" + std::to_string(nobody.gid)),
            std::string::npos)
      << Log("Probe");
  // An account that went away since the service was created fails the start.
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Probe", &key),
            kErrorSuccess);
  // Written straight into the registry, because CreateService refuses an account that does not
  // exist.
  ASSERT_EQ(key.SetValue("ObjectName", RegistryValue::String("lumivane-gone")), kErrorSuccess);
  // At the start the error is a failed logon, not the invalid account that creation reports.
  EXPECT_EQ(StartService("Probe"), kErrorServiceLogonFailed);
  EXPECT_EQ(Status("Probe").state, ServiceState::kStopped);
  EXPECT_NE(Log("Probe").find("cannot start service 'Probe'"), std::string::npos) << Log("Probe");
}

TEST_F(ServiceTest, AProgramThatCannotRunFailsTheStart) {
  ServiceConfig missing = Probe();
  // Only the executable changes; the command line still names the probe. The path in the logged
  // error therefore shows that the executable is what gets started.
  missing.executable = folder_ / "missing";
  // Creation succeeds although the program is not there: the file is only looked for at the start.
  ASSERT_EQ(CreateService("Missing", missing), kErrorSuccess);
  EXPECT_EQ(StartService("Missing"), kErrorFileNotFound);
  EXPECT_EQ(Status("Missing").state, ServiceState::kStopped);
  EXPECT_NE(Log("Missing").find("lumivane-service-host: cannot start service 'Missing': '" + (folder_ / "missing") +
                                "': The system cannot find the file specified."),
            std::string::npos)
      << Log("Missing");
}

TEST_F(ServiceTest, BootStartsTheAutomaticServices) {
  ServiceConfig automatic = Probe(), delayed = Probe(), demand = Probe(), broken = Probe();
  // Three of the four start with the system; "Demand" keeps the start type that Probe() gives and
  // has to stay stopped.
  automatic.start_type = delayed.start_type = broken.start_type = ServiceStartType::kAutomatic;
  delayed.delayed_automatic_start = true;
  broken.executable = folder_ / "missing";
  ASSERT_EQ(CreateService("Automatic", automatic), kErrorSuccess);
  ASSERT_EQ(CreateService("Delayed", delayed), kErrorSuccess);
  ASSERT_EQ(CreateService("Demand", demand), kErrorSuccess);
  ASSERT_EQ(CreateService("Broken", broken), kErrorSuccess);
  std::vector<ServiceFailure> failures;
  // The error of the broken service is returned, yet it does not keep the other automatic services
  // from starting.
  EXPECT_EQ(StartAutomaticServices(&failures), kErrorFileNotFound);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].name, "Broken");
  EXPECT_EQ(Status("Automatic").state, ServiceState::kRunning);
  EXPECT_EQ(Status("Delayed").state, ServiceState::kRunning);
  EXPECT_EQ(Status("Demand").state, ServiceState::kStopped);
  // Emptied so that the count below comes from the second call alone.
  failures.clear();
  EXPECT_EQ(StartAutomaticServices(&failures), kErrorFileNotFound) << "running ones are left alone";
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(ServiceTest, ConcurrentStartsRunOneProgram) {
  ASSERT_EQ(CreateService("Probe", Probe()), kErrorSuccess);
  // Each thread writes to a slot of its own and the vector never grows meanwhile, so the results
  // need no lock.
  std::vector<ErrorCode> results(6);
  std::vector<std::thread> starters;
  for (ErrorCode& result : results) starters.emplace_back([&result] { result = StartService("Probe"); });
  for (std::thread& starter : starters) starter.join();
  EXPECT_EQ(std::count(results.begin(), results.end(), kErrorSuccess), 1);
  // With the one success this accounts for all 6 callers: those that lose the race are told so
  // instead of starting a second program.
  EXPECT_EQ(std::count(results.begin(), results.end(), kErrorServiceAlreadyRunning), 5);
  ASSERT_TRUE(test_support::WaitForLineInFile(ServiceLogPath("Probe"), "ready ", 0, 30000)) << Log("Probe");
  // The line feed in the needle ties the match to the start of a line. The probe logs its identity
  // line before it, so there is a line feed to find.
  EXPECT_EQ(Count(Log("Probe"), "\nready "), 1u) << Log("Probe");
}


// What a service's record keeps of its installer's call, and the order a start takes through the
// services it depends on.
class ServiceRecords : public ServiceTest {
 protected:
  // The start time kept in the record tells which of two services began first.
  static std::uint64_t StartedAt(const std::string& name) {
    service_detail::ServiceRecord record;
    EXPECT_EQ(service_detail::ReadRecord(name, &record), kErrorSuccess);
    return record.pid_start;
  }
};

TEST_F(ServiceRecords, AServiceStartsItsDependenciesFirst) {
  ASSERT_EQ(CreateService("Base1", Probe()), kErrorSuccess);
  ASSERT_EQ(CreateService("Base2", Probe()), kErrorSuccess);
  ServiceConfig top = Probe();
  // Listed against the order of creation, and one of them in another case, so the checks below
  // pass only if the list decides the order and names match without case.
  top.dependencies = {"base2", "Base1"};
  ASSERT_EQ(CreateService("Top", top), kErrorSuccess);
  ASSERT_EQ(StartService("Top"), kErrorSuccess);
  for (const char* name : {"Base1", "Base2", "Top"}) EXPECT_EQ(Status(name).state, ServiceState::kRunning) << name;
  // Less or equal, because two programs started in quick succession can share the same start time.
  EXPECT_LE(StartedAt("Base2"), StartedAt("Base1")) << "in the order they are listed";
  EXPECT_LE(StartedAt("Base1"), StartedAt("Top"));

  // A dependency that runs already is left as it is.
  ASSERT_EQ(StopService("Top"), kErrorSuccess);
  // An unchanged process id after the second start shows that the dependency was not started
  // again.
  const int base1 = Status("Base1").process_id;
  ASSERT_EQ(StartService("Top"), kErrorSuccess);
  EXPECT_EQ(Status("Base1").process_id, base1);

  // A group dependency starts every service of the group.
  ServiceConfig member = Probe();
  member.load_order_group = "Storage";
  ASSERT_EQ(CreateService("Member1", member), kErrorSuccess);
  ASSERT_EQ(CreateService("Member2", member), kErrorSuccess);
  ServiceConfig grouped = Probe();
  // The plus sign marks a group instead of a service, and the group "Storage" is found whatever
  // the case.
  grouped.dependencies = {"+storage"};
  ASSERT_EQ(CreateService("Grouped", grouped), kErrorSuccess);
  ASSERT_EQ(StartService("Grouped"), kErrorSuccess);
  EXPECT_EQ(Status("Member1").state, ServiceState::kRunning);
  EXPECT_EQ(Status("Member2").state, ServiceState::kRunning);
}

TEST_F(ServiceRecords, ADependencyThatCannotStartStopsTheStartWithItsError) {
  ServiceConfig missing = Probe();
  missing.executable = folder_ / "missing";
  ServiceConfig disabled = Probe();
  disabled.start_type = ServiceStartType::kDisabled;
  ASSERT_EQ(CreateService("Good", Probe()), kErrorSuccess);
  ASSERT_EQ(CreateService("Missing", missing), kErrorSuccess);
  ASSERT_EQ(CreateService("Off", disabled), kErrorSuccess);
  ServiceConfig a = Probe(), b = Probe();
  // A and B need each other. Creating A while B does not exist yet works, because dependencies are
  // followed only at the start.
  a.dependencies = {"B"};
  b.dependencies = {"A"};
  ASSERT_EQ(CreateService("A", a), kErrorSuccess);
  ASSERT_EQ(CreateService("B", b), kErrorSuccess);
  // These rows hold data only; the calls are made in the loop. "OnCycle" is not part of the circle
  // itself but reaches it through A, while "OnItself" is a circle of one, spelled in another case.
  struct Case {
    const char* name;
    std::vector<std::string> dependencies;
    ErrorCode error;
  } cases[] = {
      {"OnMissing", {"Good", "Missing"}, kErrorFileNotFound},
      {"OnDisabled", {"Off"}, kErrorServiceDisabled},
      {"OnNothing", {"Nowhere"}, kErrorServiceDoesNotExist},
      {"OnCycle", {"A"}, kErrorCircularDependency},
      {"OnItself", {"onitself"}, kErrorCircularDependency},
  };
  for (const Case& c : cases) {
    ServiceConfig config = Probe();
    config.dependencies = c.dependencies;
    ASSERT_EQ(CreateService(c.name, config), kErrorSuccess) << c.name;
    EXPECT_EQ(StartService(c.name), c.error) << c.name;
    // Read directly after the start, before Status makes calls of its own on this thread.
    EXPECT_EQ(ThreadError(), c.error) << c.name;
    EXPECT_EQ(Status(c.name).state, ServiceState::kStopped) << c.name;
  }
  EXPECT_EQ(Status("Good").state, ServiceState::kRunning) << "a dependency started before the failure stays";
  EXPECT_EQ(Status("A").state, ServiceState::kStopped);
  EXPECT_EQ(Status("B").state, ServiceState::kStopped);
  EXPECT_EQ(ErrorText(kErrorCircularDependency), "Circular service dependency was specified.");
}

TEST_F(ServiceRecords, TheRecordKeepsTypeErrorControlGroupAndTheTagOfABootDriver) {
  ServiceConfig driver = Probe();
  driver.service_type = kServiceKernelDriver;
  driver.start_type = ServiceStartType::kBoot;
  driver.error_control = kServiceErrorCritical;
  driver.load_order_group = "Boot Bus";
  std::uint32_t first = 0, second = 0;
  ASSERT_EQ(CreateService("Bus1", driver, kServiceAllAccess, &first), kErrorSuccess);
  driver.service_type = kServiceFileSystemDriver;
  driver.start_type = ServiceStartType::kSystem;
  // Another spelling of the first driver's group: were it taken for a new group, the second tag
  // would be 1 again.
  driver.load_order_group = "boot bus";
  ASSERT_EQ(CreateService("Bus2", driver, kServiceAllAccess, &second), kErrorSuccess);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u) << "the next tag of the same group, whatever its case";
  ServiceConfig read;
  ASSERT_EQ(QueryServiceConfig("Bus2", &read), kErrorSuccess);
  EXPECT_EQ(read.service_type, kServiceFileSystemDriver);
  EXPECT_EQ(read.start_type, ServiceStartType::kSystem);
  EXPECT_EQ(read.error_control, kServiceErrorCritical);
  EXPECT_EQ(read.load_order_group, "boot bus");
  EXPECT_EQ(read.tag, 2u);
  EXPECT_EQ(StartService("Bus1"), kErrorNotSupported) << "no driver runs here";
  read.display_name = "Renamed";
  // The configuration goes back as it was read, with only the display name changed, so its group
  // stays the same.
  ASSERT_EQ(ChangeServiceConfig("Bus2", read), kErrorSuccess);
  ASSERT_EQ(QueryServiceConfig("Bus2", &read), kErrorSuccess);
  EXPECT_EQ(read.tag, 2u) << "a change within the group keeps the tag";

  ServiceConfig plain = Probe();
  plain.service_type = kServiceShareProcess;
  plain.error_control = kServiceErrorIgnore;
  plain.load_order_group = "Network";
  ASSERT_EQ(CreateService("Plain", plain), kErrorSuccess);
  ASSERT_EQ(QueryServiceConfig("Plain", &read), kErrorSuccess);
  EXPECT_EQ(read.service_type, kServiceShareProcess);
  EXPECT_EQ(read.error_control, kServiceErrorIgnore);
  EXPECT_EQ(read.load_order_group, "Network");
  EXPECT_EQ(read.tag, 0u) << "only a driver that starts with the system has a tag";

  ServiceConfig bad_type = Probe(), bad_control = Probe(), boot_program = Probe();
  bad_type.service_type = 0x40;
  bad_control.error_control = 4;
  boot_program.start_type = ServiceStartType::kBoot;
  // An arbitrary mark: the refused call that is given this variable must leave it alone, which is
  // checked after the loop.
  std::uint32_t tag = 77;
  // Again the calls run as the array is filled. Each is refused for one reason, and the names
  // listed afterwards show whether any of them left a service behind.
  struct Case {
    const char* what;
    ErrorCode got;
  } refused[] = {
      {"a tag asked for a program", CreateService("T1", plain, kServiceAllAccess, &tag)},
      {"rights beyond all access", CreateService("T2", plain, kServiceAllAccess | 0x200)},
      {"an unknown service type", CreateService("T3", bad_type)},
      {"an unknown error control", CreateService("T4", bad_control)},
      {"a program started at boot", CreateService("T5", boot_program)},
      {"a change to an unknown type", ChangeServiceConfig("Plain", bad_type)},
  };
  for (const Case& c : refused) EXPECT_EQ(c.got, kErrorInvalidParameter) << c.what;
  EXPECT_EQ(tag, 77u);
  std::vector<std::string> names;
  ASSERT_EQ(ServiceNames(&names), kErrorSuccess);
  // The three are Bus1, Bus2 and Plain.
  EXPECT_EQ(names.size(), 3u) << "nothing refused was made";
  // This extra bit is accepted, whereas 0x200 was refused above. The call comes after the count
  // because it does make a service.
  EXPECT_EQ(CreateService("Generic", Probe(), 0x10000000u | kServiceAllAccess), kErrorSuccess)
      << "generic rights stand for the service's";
}

}  // namespace
}  // namespace os
