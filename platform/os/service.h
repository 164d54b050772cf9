#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

// The service manager: a table of services, each a program with its command line that is started
// and stopped as a supervised process.
//
// A service's configuration lives in the registry store (platform/os/registry.h) under the local
// machine's "SYSTEM\CurrentControlSet\Services\NAME", as an installer writes it, with the
// program's arguments in "Parameters\CommandLine". Starting a service runs the service host
// (lumivane-service-host, in the bin folder beside this layer's library) in a session of its own;
// it runs the program, sends its output to NAME.log in the services folder, records its state
// and, when the program ends, its exit status, so the service outlives the process that started
// it. The state is one file per service in the services folder, replaced atomically and readable
// by its owner only, so every process sees it. A recorded process whose process is gone, or whose
// id now belongs to another process (their start times differ), shows the service stopped, and is
// never signalled. Service names compare without regard to case (ASCII).
//
// All functions are safe from any thread and any number of processes at once. Failures return
// Windows error codes and store them as the thread's last error.
namespace os {

// The variable that names the services folder; by default "services" beside the registry folder.
inline constexpr const char* kServicesFolderVariable = "LUMIVANE_SERVICES_DIR";

// The registry key that holds the services, under the local machine.
inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// How long a service has to end after SIGTERM before it is killed, unless it sets its own.
inline constexpr std::uint32_t kDefaultPreshutdownTimeoutMs = 20000;

// The states with their Windows numbers.
enum class ServiceState : std::uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
};

// The start types with their Windows numbers.
enum class ServiceStartType : std::uint32_t {
  kBoot = 0,
  kSystem = 1,
  kAutomatic = 2,  // started by StartAutomaticServices
  kDemand = 3,
  kDisabled = 4,  // never started
};

// The service types with their Windows numbers. Only the process types run a program here; the
// driver types are kept as an installer gives them but cannot be started (kErrorNotSupported).
inline constexpr std::uint32_t kServiceKernelDriver = 0x1;
inline constexpr std::uint32_t kServiceFileSystemDriver = 0x2;
inline constexpr std::uint32_t kServiceOwnProcess = 0x10;
inline constexpr std::uint32_t kServiceShareProcess = 0x20;

// The error controls with their Windows numbers: what a failed start at boot would do. Kept and
// read back; nothing here acts on them.
inline constexpr std::uint32_t kServiceErrorIgnore = 0;
inline constexpr std::uint32_t kServiceErrorNormal = 1;
inline constexpr std::uint32_t kServiceErrorSevere = 2;
inline constexpr std::uint32_t kServiceErrorCritical = 3;

// All the access rights to a service (SERVICE_ALL_ACCESS); an installer asks for these or fewer.
inline constexpr std::uint32_t kServiceAllAccess = 0xF01FF;

// The prefix of a dependency that names a load order group rather than a service.
inline constexpr char kServiceGroupPrefix = '+';

// What the registry holds of a service.
struct ServiceConfig {
  std::string executable;  // a path, or a name looked up on PATH
  std::string display_name;
  std::string description;
  std::uint32_t service_type = kServiceOwnProcess;
  ServiceStartType start_type = ServiceStartType::kDemand;
  std::uint32_t error_control = kServiceErrorNormal;
  // The load order group ("" for none), which "+GROUP" dependencies of other services name.
  std::string load_order_group;
  // The tag of a boot or system driver within its load order group, which CreateService gives
  // (1 more than the group's highest); 0 for every other service. Read back, never written by
  // the caller.
  std::uint32_t tag = 0;
  bool delayed_automatic_start = false;  // started after the other automatic services
  std::uint32_t preshutdown_timeout_ms = 0;  // 0: kDefaultPreshutdownTimeoutMs
  // The user the program runs as; "" (or "LocalSystem") runs it as the manager's user. Only
  // root can run a program as another user.
  std::string account;
  // The services (and, as "+GROUP", the load order groups) that StartService starts first.
  std::vector<std::string> dependencies;
  // The executable's path, then the program's arguments, each passed as one argument as it
  // stands.
  std::vector<std::string> command_line;
};

struct ServiceStatus {
  ServiceState state = ServiceState::kStopped;
  int process_id = 0;  // 0 unless the service runs
  // The exit status of the program's last run: its exit code, or 128 plus the signal that
  // ended it.
  std::uint32_t exit_code = 0;
};

// The state's word as `lumivane-services list` shows it: "stopped", "start pending", ...
const char* ServiceStateWord(ServiceState state);

// The folder of the service state files and logs now (the variable is read on every call).
std::string ServicesFolder();

// The log file of a service's output.
std::string ServiceLogPath(std::string_view name);

// Creates the service for a caller that asks for `access` to it (kServiceAllAccess or fewer
// rights; the manager hands out no handles, so nothing of it is kept). A boot or system driver
// in a load order group gets its tag there, given in `*tag` when the caller asks for it; asking
// for the tag of any other service is kErrorInvalidParameter, as are access rights outside
// kServiceAllAccess, an unknown service type or error control, and a boot or system start of a
// service that is no driver. kErrorServiceExists when a service of that name exists;
// kErrorInvalidName for an empty name or one with "/", "\" or a control character;
// kErrorInvalidServiceAccount for an account that names no user.
ErrorCode CreateService(std::string_view name, const ServiceConfig& config,
                        std::uint32_t access = kServiceAllAccess, std::uint32_t* tag = nullptr);

// Replaces what the registry holds of an existing service (kErrorServiceDoesNotExist), checked as
// CreateService checks it; the service keeps its tag while it stays a boot or system driver in
// the same group.
ErrorCode ChangeServiceConfig(std::string_view name, const ServiceConfig& config);

// Reads the service's configuration; kErrorServiceDoesNotExist when there is none.
ErrorCode QueryServiceConfig(std::string_view name, ServiceConfig* config);

// Deletes the service, its state and its log. kErrorServiceDoesNotExist; a service that runs is
// not deleted: kErrorServiceAlreadyRunning.
ErrorCode DeleteService(std::string_view name);

// The names of the services, in name order without regard to case.
ErrorCode ServiceNames(std::vector<std::string>* names);

// The service's state now; kErrorServiceDoesNotExist.
ErrorCode QueryServiceStatus(std::string_view name, ServiceStatus* status);

// Starts the service and returns once its program runs: first each of its dependencies that is
// not running (in their order, theirs before them; a "+GROUP" dependency every service of that
// group), then the service itself. A dependency that cannot start stops the start with its
// error, the service and the dependencies after it left stopped (those started before stay
// running); kErrorCircularDependency when the dependencies lead back to a service being started.
// kErrorServiceAlreadyRunning while it is running or pending; kErrorServiceDoesNotExist;
// kErrorServiceDisabled; kErrorNotSupported for a driver; kErrorServiceLogonFailed when its
// account cannot be used; the reason its program could not be run (kErrorFileNotFound, ...).
ErrorCode StartService(std::string_view name);

// Stops the service: SIGTERM, then up to its pre-shutdown time-out of the current clock for it
// to end, then SIGKILL. Returns once it has ended, with its status in `status` (when given).
// kErrorServiceNotActive when it is not running; kErrorServiceDoesNotExist.
ErrorCode StopService(std::string_view name, ServiceStatus* status = nullptr);

// Starts every automatic service that is not running, the delayed ones after the others. Each
// failure is added to `failures` (when given) as the service's name and its error; the result is
// the first error, kErrorSuccess when all started.
struct ServiceFailure {
  std::string name;
  ErrorCode error = kErrorSuccess;
};
ErrorCode StartAutomaticServices(std::vector<ServiceFailure>* failures = nullptr);

// The body of the service host program: runs the service's program and records its state until
// it ends. `report_fd` receives one line, "started PID" or "failed CODE", and is closed after it.
// The host's standard error is the service's log. Returns the host's exit status.
int RunServiceHost(std::string_view name, int report_fd);

}  // namespace os
