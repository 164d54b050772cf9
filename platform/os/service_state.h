#pragma once

// Inside the service manager: names, the folder and files of a service, and its state record.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/process.h"
#include "platform/os/service.h"

namespace os::service_detail {

// kErrorInvalidName unless `name` can name a service (and so a registry key and a file).
ErrorCode CheckName(std::string_view name);

// The registry path of the service's key below the local machine.
std::string KeyPath(std::string_view name);

// The service's files in the services folder: NAME (in lower case) with this suffix.
std::string ServiceFile(std::string_view name, std::string_view suffix);

// Whether `account` stands for the manager's own user: "", "LocalSystem" and the built-in
// "NT AUTHORITY\..." accounts.
bool RunsAsManager(std::string_view account);

// The user a service with `account` runs as: none for the manager's own user.
// kErrorServiceLogonFailed when the account names no user, or another user while the manager
// is not root.
ErrorCode ServiceUser(std::string_view account, std::optional<ProcessUser>* user);

// Creates the services folder (owner-only) when it is missing.
ErrorCode MakeServicesFolder();

// The lock file that serialises changes to the table as a whole (tags given within a group): no
// service's file, since each of those ends in ".lock", ".state" or ".log".
std::string TableLockPath();

// Whether two service (or group) names are the same, ASCII letters compared without case.
bool SameName(std::string_view a, std::string_view b);

// The state as the last writer left it; the processes named may have ended since.
struct ServiceRecord {
  ServiceState state = ServiceState::kStopped;
  pid_t pid = 0;  // the program
  std::uint64_t pid_start = 0;
  pid_t host_pid = 0;  // the service host that runs it
  std::uint64_t host_start = 0;
  std::uint32_t exit_code = 0;
};

// A service without a state file is stopped.
ErrorCode ReadRecord(std::string_view name, ServiceRecord* record);
// Replaces the state file atomically, owner-only.
ErrorCode WriteRecord(std::string_view name, const ServiceRecord& record);

// The status the record stands for now: stopped when the process it names is gone or its id was
// taken by another.
ServiceStatus StatusOf(const ServiceRecord& record);

}  // namespace os::service_detail
