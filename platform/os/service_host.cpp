// The service host: the supervisor of one run of a service's program. It is started in a session
// of its own by StartService, which holds the service's lock until the host has reported.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/os/lock_file.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service.h"
#include "platform/os/service_state.h"
#include "platform/os/stop_signals.h"

namespace os {
namespace {

using service_detail::ServiceRecord;

void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += size_t(wrote);
  }
  // The descriptor stays taken, so that no later file lands on it unseen.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, fd);
    ::close(null);
  }
}

int Fail(std::string_view name, int report_fd, ErrorCode error, const std::string& what) {
  std::fprintf(stderr, "lumivane-service-host: cannot start service '%.*s': %s: %s\n", int(name.size()),
               name.data(), what.c_str(), ErrorText(error).c_str());
  Report(report_fd, "failed " + std::to_string(error));
  return 1;
}

}  // namespace

int RunServiceHost(std::string_view name, int report_fd) {
  // Before any thread (the process reaper's among them), which inherits the mask. The end of the
  // program (SIGCHLD, which an inherited SIG_IGN would hold back) wakes the same wait.
  ::signal(SIGCHLD, SIG_DFL);
  const StopSignals signals({SIGCHLD});
  ServiceConfig config;
  ErrorCode error = QueryServiceConfig(name, &config);
  if (error != kErrorSuccess) return Fail(name, report_fd, error, "its configuration");
  ServiceRecord record;
  service_detail::ReadRecord(name, &record);
  const ServiceRecord before = record;
  record.state = ServiceState::kStartPending;
  record.pid = 0;
  record.pid_start = 0;
  record.host_pid = ::getpid();
  record.host_start = ProcessStartTime(record.host_pid).value_or(0);
  if ((error = service_detail::WriteRecord(name, record)) != kErrorSuccess) {
    return Fail(name, report_fd, error, "its state file");
  }
  ProcessOptions options;
  options.program = ExpandEnvironmentReferences(config.executable);
  if (!config.command_line.empty()) {
    options.arguments.assign(config.command_line.begin() + 1, config.command_line.end());
  }
  options.standard_output = STDERR_FILENO;  // the log
  options.standard_error = STDERR_FILENO;
  std::unique_ptr<Process> program;
  if ((error = service_detail::ServiceUser(config.account, &options.user)) != kErrorSuccess ||
      (error = Process::Start(options, &program)) != kErrorSuccess) {
    ServiceRecord stopped = before;
    stopped.state = ServiceState::kStopped;
    service_detail::WriteRecord(name, stopped);
    return Fail(name, report_fd, error, "'" + options.program + "'");
  }
  record.state = ServiceState::kRunning;
  record.pid = program->id();
  record.pid_start = ProcessStartTime(program->id()).value_or(0);
  service_detail::WriteRecord(name, record);
  Report(report_fd, "started " + std::to_string(program->id()));

  // A stop of the host is passed on to the program, whose end is then recorded as ever: a
  // service is never left running without its host, nor recorded as running once it is not.
  while (!program->HasEnded()) {
    const siginfo_t signal = signals.Wait();
    if (signal.si_signo == SIGCHLD) continue;
    std::fprintf(stderr, "lumivane-service-host: %s\n", StoppingLine(signal).c_str());
    program->Signal(SIGTERM);
  }
  int exit_status = 0;
  program->Wait(kInfinite, &exit_status);
  LockFile lock;
  if (lock.Acquire(service_detail::ServiceFile(name, ".lock")) != kErrorSuccess) return 1;
  ServiceRecord now;
  // A record of a later run stays as it is.
  if (service_detail::ReadRecord(name, &now) == kErrorSuccess && now.host_pid == record.host_pid &&
      now.host_start == record.host_start) {
    now.state = ServiceState::kStopped;
    now.pid = 0;
    now.pid_start = 0;
    now.exit_code = static_cast<std::uint32_t>(exit_status);
    service_detail::WriteRecord(name, now);
  }
  return 0;
}

}  // namespace os
