/*
 * Maps a service's name to its registry key and files, and keeps the last known state of its
 * processes in a small text file. WriteRecord saves the state with process ids and start times,
 * ReadRecord parses it back, and StatusOf checks the record against the processes alive now.
 * KeyPath and ServiceFile paste the name in as it is, so CheckName has to accept a name before it
 * reaches them.
 */
#include "platform/os/service_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"

namespace os {

// The variable wins when it is set and not empty. Otherwise the folder sits beside the registry's:
// a registry at /data/registry gives /data/services, and a registry path without a slash gives
// ./services.
std::string ServicesFolder() {
  if (const char* folder = std::getenv(kServicesFolderVariable); folder && *folder) return folder;
  const std::string registry = RegistryFolder();
  const size_t slash = registry.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : registry.substr(0, slash)) + "/services";
}

std::string ServiceLogPath(std::string_view name) { return service_detail::ServiceFile(name, ".log"); }

const char* ServiceStateWord(ServiceState state) {
  switch (state) {
    case ServiceState::kStopped: return "stopped";
    case ServiceState::kStartPending: return "start pending";
    case ServiceState::kStopPending: return "stop pending";
    case ServiceState::kRunning: return "running";
  }
  return "unknown";
}

namespace service_detail {
namespace {

// The kernel reuses process ids, so the id counts only together with the start time recorded for
// it. The id 0 of an empty record is never alive.
bool IsAlive(pid_t pid, std::uint64_t start_time) {
  return pid > 0 && ProcessStartTime(pid) == start_time;
}

}  // namespace

bool RunsAsManager(std::string_view account) {
  constexpr std::string_view kBuiltIn = "NT AUTHORITY\\";
  // substr stops at the end of a shorter account name, so this cannot throw. The comparison is
  // case-sensitive.
  return account.empty() || account == "LocalSystem" || account.substr(0, kBuiltIn.size()) == kBuiltIn;
}

ErrorCode ServiceUser(std::string_view account, std::optional<ProcessUser>* user) {
  // Cleared first, so that an empty result with kErrorSuccess means no change of user is needed.
  user->reset();
  if (RunsAsManager(account)) return kErrorSuccess;
  ProcessUser found;
  if (LookUpUser(account, &found) != kErrorSuccess) return SetThreadError(kErrorServiceLogonFailed);
  // An account that is the manager's own user needs no switch, so it works without root; any other
  // user needs root.
  if (found.uid == ::geteuid()) return kErrorSuccess;
  if (::geteuid() != 0) return SetThreadError(kErrorServiceLogonFailed);
  *user = std::move(found);
  return kErrorSuccess;
}

ErrorCode CheckName(std::string_view name) {
  // The registry keeps key names to 255 characters; "." and ".." would name folders.
  if (name.empty() || name.size() > 255 || name == "." || name == "..") {
    return SetThreadError(kErrorInvalidName);
  }
  for (const char c : name) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // fall below 0x20. A slash would split the file path, a backslash the registry path.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return SetThreadError(kErrorInvalidName);
    }
  }
  return kErrorSuccess;
}

std::string KeyPath(std::string_view name) { return std::string(kServicesKey).append("\\").append(name); }

std::string ServiceFile(std::string_view name, std::string_view suffix) {
  std::string stem(name);
  // Names that differ only in ASCII case must reach the same files, in line with SameName. tolower
  // is undefined for negative values, hence the cast.
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ServicesFolder() + "/" + stem + std::string(suffix);
}

std::string TableLockPath() { return ServicesFolder() + "/service-table.guard"; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

ErrorCode MakeServicesFolder() {
  const std::string folder = ServicesFolder();
  const size_t slash = folder.find_last_of('/');
  // A slash at position 0 means the parent is the root folder, which needs no creating.
  if (slash != std::string::npos && slash > 0) {
    if (const ErrorCode error = MakeFolders(folder.substr(0, slash)); error != kErrorSuccess) return error;
  }
  // Only this last folder is created with mode 0700 here. EEXIST is accepted, so repeated calls
  // and a second process creating it at the same moment succeed.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SetThreadErrorFromErrno(errno);
  return kErrorSuccess;
}

ErrorCode ReadRecord(std::string_view name, ServiceRecord* record) {
  *record = ServiceRecord{};
  File file;
  ErrorCode error = file.Open(ServiceFile(name, ".state"), kAccessRead, kShareAll, FileDisposition::kOpenExisting);
  if (error == kErrorFileNotFound || error == kErrorPathNotFound) return kErrorSuccess;
  if (error != kErrorSuccess) return error;
  // Six numbers with their separators take less than 100 bytes, so one read holds the whole
  // record.
  char buffer[512];
  std::size_t got = 0;
  if ((error = file.ReadAt(0, buffer, sizeof buffer, &got)) != kErrorSuccess) return error;
  std::istringstream fields(std::string(buffer, got));
  std::uint32_t state = 0;
  // The order must match WriteRecord. "4 812 9912 800 9905 0" is state 4, program 812 started at
  // 9912, host 800 started at 9905, exit code 0. The range is checked before the cast to
  // ServiceState, and a record parsed halfway is cleared again.
  if (!(fields >> state >> record->pid >> record->pid_start >> record->host_pid >> record->host_start >>
        record->exit_code) ||
      state < 1 || state > 4) {
    *record = ServiceRecord{};
    return SetThreadError(kErrorFileCorrupt);
  }
  record->state = static_cast<ServiceState>(state);
  return kErrorSuccess;
}

ErrorCode WriteRecord(std::string_view name, const ServiceRecord& record) {
  std::ostringstream text;
  text << static_cast<std::uint32_t>(record.state) << ' ' << record.pid << ' ' << record.pid_start << ' '
       << record.host_pid << ' ' << record.host_start << ' ' << record.exit_code << '\n';
  ReplacementFile file;
  ErrorCode error = file.Begin(ServiceFile(name, ".state"));
  if (error != kErrorSuccess) return error;
  // The mode is set before the text is written and before Commit, so the record does not appear
  // under its final name with wider permissions.
  if (::chmod(file.temporary_path().c_str(), 0600) != 0) return SetThreadErrorFromErrno(errno);
  if ((error = file.Write(text.str())) != kErrorSuccess) return error;
  return file.Commit();
}

ServiceStatus StatusOf(const ServiceRecord& record) {
  ServiceStatus status;
  status.exit_code = record.exit_code;
  // While a start is pending the program may have no process id yet, so the host is the sign of
  // life; in the later states it is the program itself.
  const bool active = record.state == ServiceState::kStartPending ? IsAlive(record.host_pid, record.host_start)
                      : record.state == ServiceState::kStopped    ? false
                                                                  : IsAlive(record.pid, record.pid_start);
  // Otherwise the status keeps its defaults and only the exit code comes from the record.
  if (active) {
    status.state = record.state;
    status.process_id = record.pid;
  }
  return status;
}

}  // namespace service_detail
}  // namespace os
