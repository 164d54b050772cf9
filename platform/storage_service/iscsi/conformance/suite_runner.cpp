#include "platform/storage_service/iscsi/conformance/suite_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace storage_service::iscsi::conformance {
namespace {

constexpr char kTool[] = "iscsi-test-cu";

const char* const kPlainDiskSuites[] = {
    "Inquiry",          "TestUnitReady",    "ModeSense6",     "ReadCapacity10",
    "ReadCapacity16",   "Read6",            "Read10",         "Read12",
    "Read16",           "ReadDefectData10", "ReadDefectData12", "ReadOnly",
    "Write10",          "Write12",          "Write16",        "WriteAtomic16",
    "WriteVerify10",    "WriteVerify12",    "WriteVerify16",  "WriteSame10",
    "WriteSame16",      "Verify10",         "Verify12",       "Verify16",
    "iSCSIcmdsn",       "iSCSIdatasn",      "iSCSIResiduals", "iSCSITMF",
};

// The suites of logical block provisioning, which a thin disk must pass without the skips of a
// fully provisioned one.
const char* const kProvisioningSuites[] = {"Unmap", "WriteSame16"};
const char* const kProvisioningSkips[] = {"fully provisioned", "UNMAP is not implemented",
                                          "WRITESAME16 is not implemented",
                                          "WRITESAME10 is not implemented"};

// Fills ran, passed and failed from the summary's row "tests TOTAL RAN PASSED FAILED ...".
void ReadSummary(SuiteRun* run) {
  const size_t at = run->output.find("Run Summary");
  if (at == std::string::npos) return;
  const size_t row = run->output.find("tests", at);
  if (row == std::string::npos) return;
  int total = 0;
  if (std::sscanf(run->output.c_str() + row, "tests %d %d %d %d", &total, &run->ran,
                  &run->passed, &run->failed) != 4) {
    run->ran = run->passed = run->failed = -1;
  }
}

}  // namespace

std::span<const char* const> PlainDiskSuites() { return kPlainDiskSuites; }
std::span<const char* const> ProvisioningSuites() { return kProvisioningSuites; }

SuiteRun RunSuite(const std::string& lun_url, const std::string& suite) {
  SuiteRun run;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    run.output = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  const std::string test = "--test=ALL." + suite;
  std::vector<std::string> arguments = {kTool, "--dataloss", "--fail", "--normal", test, lun_url};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, kTool, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    run.output = std::string("cannot start '") + kTool + "': " + std::strerror(spawned);
    return run;
  }
  char chunk[4096];
  ssize_t got;
  while ((got = read(pipe_fds[0], chunk, sizeof chunk)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.output.append(chunk, size_t(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ReadSummary(&run);
  return run;
}

::testing::AssertionResult Passed(const SuiteRun& run) {
  if (run.exit_status == 0 && run.ran > 0 && run.failed == 0 && run.passed == run.ran) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << kTool << " ended with status " << run.exit_status << ", ran " << run.ran
         << " tests, " << run.passed << " passed, " << run.failed << " failed:\n"
         << run.output;
}

::testing::AssertionResult PassedProvisioned(const SuiteRun& run) {
  ::testing::AssertionResult passed = Passed(run);
  if (!passed) return passed;
  for (const char* skip : kProvisioningSkips) {
    if (run.output.find(skip) != std::string::npos) {
      return ::testing::AssertionFailure() << "a test was skipped as \"" << skip << "\":\n"
                                           << run.output;
    }
  }
  return passed;
}

}  // namespace storage_service::iscsi::conformance
