#include "provider_config/smis_configurator/service_restart.h"

#include <csignal>
#include <memory>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"

std::string CimtunerPath() { return os::ExpandEnvironmentReferences("%PEGASUS_HOME%/bin/Cimtuner"); }

std::string RunCimtuner(const std::string& program, const std::string& action, std::uint32_t limit_ms) {
  os::ProcessOptions options;
  options.program = program;
  options.arguments = {action, "--name", kCimServiceName};
  const std::string run = "'" + program + " " + action + " --name " + kCimServiceName + "'";
  std::unique_ptr<os::Process> process;
  if (const os::ErrorCode error = os::Process::Start(options, &process); error != os::kErrorSuccess) {
    return "Cannot run " + run + ": " + os::ErrorText(error);
  }
  int exit_status = 0;
  if (process->Wait(limit_ms, &exit_status) == os::kErrorWaitTimeout) {
    process->Signal(SIGKILL);
    process->Wait(os::kInfinite);
    const std::string limit = limit_ms % 1000 == 0 ? std::to_string(limit_ms / 1000) + " seconds"
                                                   : std::to_string(limit_ms) + " milliseconds";
    return run + " did not end within " + limit + " and was stopped.";
  }
  if (exit_status != 0) return run + " failed with exit status " + std::to_string(exit_status) + ".";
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
