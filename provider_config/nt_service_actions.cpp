#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/service.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"
#include "provider_config/nt_service.h"

namespace {

// The executable path and the command line share one buffer of this size.
constexpr std::size_t kCommandLineCapacity = 4096;
constexpr std::size_t kLongestGivenPath = 4094;
// Waits after a start or stop request, then between status queries, and their bound.
constexpr std::uint32_t kFirstWaitMs = 1000;
constexpr std::uint32_t kPollMs = 100;
constexpr std::uint64_t kPendingLimitMs = 120'000;

#define LOG_INFO(...) LogLine(1, kFacilityConfigurator, __VA_ARGS__)
#define LOG_ERROR(...) LogLine(0, kFacilityConfigurator, __VA_ARGS__)

const char* Text(os::ErrorCode code) {
  static thread_local std::string text;
  text = FormatSystemError(code);
  return text.c_str();
}

// The program's own file, as the service's executable when no path is given.
bool OwnProgramPath(std::string* path) {
  char buffer[kCommandLineCapacity];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return false;
  path->assign(buffer, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

std::string FormatSystemError(os::ErrorCode code) { return os::SystemErrorDescription(code); }

bool LVNTService::OpenService(os::ServiceConfig* config) {
  std::vector<std::string> names;
  if (const os::ErrorCode error = os::ServiceNames(&names); error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* OpenSCManager failed: %s.", Text(error));
    return false;
  }
  if (const os::ErrorCode error = os::QueryServiceConfig(GetServiceName(), config); error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* OpenService failed: %s.", Text(error));
    return false;
  }
  return true;
}

os::ServiceState LVNTService::WaitWhile(os::ServiceState pending) {
  const std::uint64_t until = os::MonotonicMilliseconds() + kPendingLimitMs;
  os::Sleep(kFirstWaitMs);
  while (os::QueryServiceStatus(GetServiceName(), &m_status) == os::kErrorSuccess && m_status.state == pending &&
         os::MonotonicMilliseconds() < until) {
    os::Sleep(kPollMs);
  }
  return m_status.state;
}

int LVNTService::Install() {
  const char* name = GetServiceName();
  LOG_INFO("Installing '%s' service...", name);
  os::ServiceConfig config;
  if (m_path != nullptr) {
    config.executable = m_path;
    if (config.executable.size() > kLongestGivenPath) {
      LOG_ERROR("*ERROR* The executable path is longer than %zu characters.", kLongestGivenPath);
      return 1;
    }
  } else if (!OwnProgramPath(&config.executable)) {
    LOG_ERROR("*ERROR* GetModuleFileName failed: %s.", Text(os::ErrorFromErrno(errno)));
    return 1;
  }
  std::vector<std::string> names;
  if (const os::ErrorCode error = os::ServiceNames(&names); error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* OpenSCManager failed: %s.", Text(error));
    return 1;
  }
  config.display_name = GetDisplayName();
  config.description = m_description;
  config.service_type = m_serviceType;
  config.start_type = static_cast<os::ServiceStartType>(m_startType);
  config.error_control = m_errorControl;
  // A delayed start leaves the service out of any group, whose order would start it early.
  if (m_delayedAutoStart == 0 && m_loadOrderGroup != nullptr) config.load_order_group = m_loadOrderGroup;
  config.dependencies = m_dependencies;
  config.delayed_automatic_start = m_delayedAutoStart != 0;
  config.preshutdown_timeout_ms = m_preshutdownTimeout;
  if (m_login != nullptr) config.account = m_login;
  // The executable, then the kept arguments while they fit in the buffer, each ended by a NUL,
  // and one more NUL.
  std::size_t used = config.executable.size() + 2;
  config.command_line.push_back(config.executable);
  for (int i = 1; i < m_argCount; ++i) {
    const std::string argument = m_args[i];
    if (used + argument.size() + 1 > kCommandLineCapacity) continue;
    used += argument.size() + 1;
    config.command_line.push_back(argument);
  }
  // The manager writes the whole configuration, the command line among it, in one call.
  // Only a kernel or file-system driver that starts with the system is given a tag.
  const bool driver = m_serviceType == os::kServiceKernelDriver || m_serviceType == os::kServiceFileSystemDriver;
  const bool boot_start = config.start_type == os::ServiceStartType::kBoot || config.start_type == os::ServiceStartType::kSystem;
  const os::ErrorCode error =
      os::CreateService(name, config, m_desiredAccess, driver && boot_start && !config.load_order_group.empty() ? &m_tagId : nullptr);
  if (error == os::kErrorSuccess) {
    LOG_INFO("'%s' service has been installed successfully.", name);
    return 0;
  }
  os::ServiceConfig created;
  if (error != os::kErrorServiceExists && os::QueryServiceConfig(name, &created) == os::kErrorSuccess) {
    LOG_ERROR("*ERROR* Cannot set the parameters of the service: %s.", Text(error));
  } else {
    LOG_ERROR("*ERROR* CreateService failed: %s.", Text(error));
  }
  return 1;
}

int LVNTService::Uninstall() {
  const char* name = GetServiceName();
  LOG_INFO("Uninstalling '%s' service...", name);
  os::ServiceConfig config;
  if (!OpenService(&config)) return 1;
  if (const os::ErrorCode error = os::DeleteService(name); error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* Failed to uninstall '%s' service: %s.", name, Text(error));
    return 1;
  }
  LOG_INFO("'%s' has been uninstalled successfully.", name);
  return 0;
}

int LVNTService::Start() {
  const char* name = GetServiceName();
  LOG_INFO("Starting '%s'...", name);
  os::ServiceConfig config;
  if (!OpenService(&config)) return 1;
  const os::ErrorCode error = os::StartService(name);
  if (error == os::kErrorServiceAlreadyRunning) {
    LOG_INFO("'%s' is already running.", name);
    return 0;
  }
  if (error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* StartService failed: %s.", Text(error));
    return 1;
  }
  if (WaitWhile(os::ServiceState::kStartPending) == os::ServiceState::kRunning) {
    LOG_INFO("'%s' has been started successfully.", name);
    return 0;
  }
  LOG_ERROR("*ERROR* Failed to start '%s'.", name);
  return 1;
}

int LVNTService::Stop() {
  const char* name = GetServiceName();
  LOG_INFO("Stopping '%s'...", name);
  os::ServiceConfig config;
  if (!OpenService(&config)) return 1;
  const os::ErrorCode error = os::StopService(name, &m_status);
  if (error == os::kErrorServiceNotActive) {
    LOG_INFO("'%s' has not beed started.", name);
    return 0;
  }
  if (error != os::kErrorSuccess) {
    LOG_ERROR("*ERROR* ControlService failed: %s.", Text(error));
    return 1;
  }
  if (WaitWhile(os::ServiceState::kStopPending) == os::ServiceState::kStopped) {
    LOG_INFO("'%s' has been stopped successfully.", name);
    return 0;
  }
  LOG_ERROR("*ERROR* Failed to stop '%s': %s.", name, Text(os::ThreadError()));
  return 1;
}

int LVNTService::GeneratePegasusConfig() {
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  const ConfigurationManager::SslFilePair files{m_sslCert != nullptr ? m_sslCert : "",
                                                m_sslKey != nullptr ? m_sslKey : ""};
  std::string why;
  if (manager->WritePlannedCimServerConfig(files, &why)) return 0;
  LOG_ERROR("*ERROR* Cannot write the CIM server's planned configuration '%s': %s.",
            manager->GetPlannedConfigPath().c_str(), why.empty() ? Text(os::ThreadError()) : why.c_str());
  return 1;
}
