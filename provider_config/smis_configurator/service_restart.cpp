/*
 * Drives the console configurator as a child process and turns each way a run can go wrong into
 * one sentence for the user. RestartCimService calls RunCimtuner for the stop and then for the
 * start, and gathers the sentences that come back. An empty string means success, so a caller
 * tests for emptiness and needs no separate status. The calling thread is held for up to the limit
 * for each run.
 */
#include "provider_config/smis_configurator/service_restart.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"

namespace {

// The error lines of Cimtuner's output, without the line prefix: what it says went wrong.
std::string ErrorLines(std::FILE* output) {
  std::string said;
  // The child wrote through the same open file, which leaves the position at the end of its
  // output.
  std::rewind(output);
  char line[1024];
  while (std::fgets(line, sizeof line, output) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t error = text.find("*ERROR* ");
    if (error == std::string::npos) continue;
    // The 8 is the length of "*ERROR* ", so "x: *ERROR* No service" adds "No service"; several
    // such lines are joined with a space.
    said += (said.empty() ? "" : " ") + text.substr(error + 8);
  }
  return said;
}

}  // namespace

std::string CimtunerPath() { return os::ExpandEnvironmentReferences("%PEGASUS_HOME%/bin/Cimtuner"); }

std::string RunCimtuner(const std::string& program, const std::string& action, std::uint32_t limit_ms) {
  os::ProcessOptions options;
  options.program = program;
  options.arguments = {action, "--name", kCimServiceName};
  const std::string run = "'" + program + " " + action + " --name " + kCimServiceName + "'";
  // Its output goes to a file of no name, read for its error lines once it has ended.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(std::tmpfile(), &std::fclose);
  // Without a temporary file the run still goes ahead, and a failure is then told by its exit
  // status alone.
  if (output != nullptr) options.standard_output = options.standard_error = fileno(output.get());
  std::unique_ptr<os::Process> process;
  if (const os::ErrorCode error = os::Process::Start(options, &process); error != os::kErrorSuccess) {
    return "Cannot run " + run + ": " + os::ErrorText(error);
  }
  int exit_status = 0;
  if (process->Wait(limit_ms, &exit_status) == os::kErrorWaitTimeout) {
    process->Signal(SIGKILL);
    // The second wait collects the killed child, so it has ended before the next action starts.
    process->Wait(os::kInfinite);
    // 150000 is told as "150 seconds", while 300 stays "300 milliseconds" and does not round down
    // to 0.
    const std::string limit = limit_ms % 1000 == 0 ? std::to_string(limit_ms / 1000) + " seconds"
                                                   : std::to_string(limit_ms) + " milliseconds";
    return run + " did not end within " + limit + " and was stopped.";
  }
  if (exit_status != 0) {
    const std::string said = output != nullptr ? ErrorLines(output.get()) : std::string();
    return run + " failed with exit status " + std::to_string(exit_status) + (said.empty() ? "." : ": " + said);
  }
  return {};
}

std::vector<std::string> RestartCimService(const std::string& program, std::uint32_t limit_ms) {
  std::vector<std::string> failures;
  for (const char* action : {"--stop", "--start"}) {
    if (std::string failure = RunCimtuner(program, action, limit_ms); !failure.empty()) {
      failures.push_back(std::move(failure));
    }
  }
  return failures;
}
