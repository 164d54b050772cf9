// Starting and stopping services, and their status: the client's side of the service host.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/lock_file.h"
#include "platform/os/process.h"
#include "platform/os/service.h"
#include "platform/os/service_state.h"

namespace os {
namespace {

using service_detail::ReadRecord;
using service_detail::ServiceFile;
using service_detail::ServiceRecord;
using service_detail::StatusOf;
using service_detail::WriteRecord;

// lumivane-service-host in the bin folder beside the folder of this library (build/lib and
// build/bin in the build tree, <prefix>/lib and <prefix>/bin installed).
std::string HostProgram() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&RunServiceHost), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::filesystem::path library(info.dli_fname);
  return (library.parent_path() / ".." / "bin" / "lumivane-service-host").lexically_normal();
}

// A descriptor that closes with its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Everything the host writes on its report pipe, up to its end.
std::string ReadReport(int fd) {
  std::string report;
  char chunk[256];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || report.size() > 4096) return report;
    report.append(chunk, size_t(got));
  }
}

// Runs the service host for `name` and waits for its report. With the service's lock held.
ErrorCode RunHost(std::string_view name) {
  const std::string host = HostProgram();
  Descriptor log(::open(ServiceLogPath(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  Descriptor null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (log.get() < 0 || null.get() < 0) return SetThreadErrorFromErrno(errno);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return SetThreadErrorFromErrno(errno);
  Descriptor report(pipe_fds[0]), report_end(pipe_fds[1]);
  ProcessOptions options;
  options.program = host;
  options.arguments = {"--", std::string(name)};  // a name may begin with "-"
  options.standard_input = null.get();
  options.standard_output = report_end.get();
  options.standard_error = log.get();
  options.new_session = true;
  std::unique_ptr<Process> process;  // reaped by the reaper when the host ends
  if (const ErrorCode error = Process::Start(options, &process); error != kErrorSuccess) return error;
  report_end.reset();
  const std::string line = ReadReport(report.get());
  unsigned long number = 0;
  if (std::sscanf(line.c_str(), "started %lu", &number) == 1) return kErrorSuccess;
  if (std::sscanf(line.c_str(), "failed %lu", &number) == 1 && number != 0) {
    return SetThreadError(static_cast<ErrorCode>(number));
  }
  return SetThreadError(kErrorAppInitFailure);  // the host ended without a word
}

}  // namespace

ErrorCode QueryServiceStatus(std::string_view name, ServiceStatus* status) {
  ServiceConfig config;
  ErrorCode error = QueryServiceConfig(name, &config);
  if (error != kErrorSuccess) return error;
  ServiceRecord record;
  if ((error = ReadRecord(name, &record)) != kErrorSuccess) return error;
  *status = StatusOf(record);
  return kErrorSuccess;
}

namespace {

// The services a dependency stands for: the service it names, or every service of its group.
std::vector<std::string> DependencyServices(const std::string& dependency) {
  if (dependency.empty() || dependency[0] != kServiceGroupPrefix) return {dependency};
  std::vector<std::string> names, members;
  ServiceNames(&names);
  for (const std::string& name : names) {
    ServiceConfig config;
    if (QueryServiceConfig(name, &config) == kErrorSuccess &&
        service_detail::SameName(config.load_order_group, std::string_view(dependency).substr(1))) {
      members.push_back(name);
    }
  }
  return members;
}

// Starts `name` after its dependencies; `starting` holds the services whose start waits for it.
ErrorCode StartAfterDependencies(std::string_view name, std::vector<std::string>* starting) {
  ServiceConfig config;
  ErrorCode error = QueryServiceConfig(name, &config);
  if (error != kErrorSuccess) return error;
  if (config.start_type == ServiceStartType::kDisabled) return SetThreadError(kErrorServiceDisabled);
  if (config.service_type != kServiceOwnProcess && config.service_type != kServiceShareProcess) {
    return SetThreadError(kErrorNotSupported);
  }
  for (const std::string& waiting : *starting) {
    if (service_detail::SameName(waiting, name)) return SetThreadError(kErrorCircularDependency);
  }
  starting->emplace_back(name);
  for (const std::string& dependency : config.dependencies) {
    for (const std::string& service : DependencyServices(dependency)) {
      ServiceStatus status;
      if (QueryServiceStatus(service, &status) == kErrorSuccess && status.state != ServiceState::kStopped) continue;
      error = StartAfterDependencies(service, starting);
      // One that another caller started meanwhile runs all the same.
      if (error != kErrorSuccess && error != kErrorServiceAlreadyRunning) return SetThreadError(error);
    }
  }
  starting->pop_back();
  if ((error = service_detail::MakeServicesFolder()) != kErrorSuccess) return error;
  LockFile lock;
  if ((error = lock.Acquire(ServiceFile(name, ".lock"))) != kErrorSuccess) return error;
  ServiceRecord record;
  ReadRecord(name, &record);  // an unreadable record is replaced by the host
  if (StatusOf(record).state != ServiceState::kStopped) return SetThreadError(kErrorServiceAlreadyRunning);
  return RunHost(name);
}

}  // namespace

ErrorCode StartService(std::string_view name) {
  std::vector<std::string> starting;
  return StartAfterDependencies(name, &starting);
}

ErrorCode StopService(std::string_view name, ServiceStatus* status) {
  ServiceConfig config;
  ErrorCode error = QueryServiceConfig(name, &config);
  if (error != kErrorSuccess) return error;
  std::unique_ptr<Process> program, host;
  ServiceRecord record;
  {
    if ((error = service_detail::MakeServicesFolder()) != kErrorSuccess) return error;
    LockFile lock;
    if ((error = lock.Acquire(ServiceFile(name, ".lock"))) != kErrorSuccess) return error;
    if ((error = ReadRecord(name, &record)) != kErrorSuccess) return error;
    if (StatusOf(record).state == ServiceState::kStopped ||
        Process::Watch(record.pid, record.pid_start, &program) != kErrorSuccess) {
      return SetThreadError(kErrorServiceNotActive);
    }
    Process::Watch(record.host_pid, record.host_start, &host);  // none when the host was killed
    record.state = ServiceState::kStopPending;
    if ((error = WriteRecord(name, record)) != kErrorSuccess) return error;
  }
  // Not under the lock: the host takes it to record the end.
  const std::uint32_t timeout =
      config.preshutdown_timeout_ms != 0 ? config.preshutdown_timeout_ms : kDefaultPreshutdownTimeoutMs;
  program->Signal(SIGTERM);
  if (program->Wait(timeout) != kErrorSuccess) {
    program->Signal(SIGKILL);
    program->Wait(kInfinite);
  }
  if (host != nullptr) {
    host->Wait(kInfinite);  // it records the program's end and exits at once
  } else {
    LockFile lock;
    if ((error = lock.Acquire(ServiceFile(name, ".lock"))) != kErrorSuccess) return error;
    ServiceRecord now;
    if (ReadRecord(name, &now) == kErrorSuccess && now.pid == record.pid && now.pid_start == record.pid_start) {
      now.state = ServiceState::kStopped;
      now.pid = 0;
      now.pid_start = 0;
      if ((error = WriteRecord(name, now)) != kErrorSuccess) return error;
    }
  }
  if (status != nullptr) return QueryServiceStatus(name, status);
  return kErrorSuccess;
}

ErrorCode StartAutomaticServices(std::vector<ServiceFailure>* failures) {
  std::vector<std::string> names;
  ErrorCode first = ServiceNames(&names);
  if (first != kErrorSuccess) return first;
  for (const bool delayed : {false, true}) {
    for (const std::string& name : names) {
      ServiceConfig config;
      ServiceStatus status;
      if (QueryServiceConfig(name, &config) != kErrorSuccess || config.start_type != ServiceStartType::kAutomatic ||
          config.delayed_automatic_start != delayed ||
          (QueryServiceStatus(name, &status) == kErrorSuccess && status.state != ServiceState::kStopped)) {
        continue;
      }
      const ErrorCode error = StartService(name);
      if (error == kErrorSuccess || error == kErrorServiceAlreadyRunning) continue;
      if (failures != nullptr) failures->push_back({name, error});
      if (first == kErrorSuccess) first = error;
    }
  }
  return first;
}

}  // namespace os
