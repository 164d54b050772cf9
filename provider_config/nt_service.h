#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/service.h"

// The service tool of the configurators: installs, removes, starts and stops the CIM server's
// service through the service manager, and writes the CIM server's planned configuration, as a
// command line of long options asks. Every message goes through the log writer with the
// configurator facility; errors are written at every level. One object lives for one command
// line on the thread of main; `ms_instance` points at it. The text fields point into the
// argument vector, which must outlive the object. The service account's password is passed on
// to no one and never logged.
class LVNTService {
 public:
  LVNTService();
  virtual ~LVNTService();
  LVNTService(const LVNTService&) = delete;
  LVNTService& operator=(const LVNTService&) = delete;

  // Parses the command line, then runs the action it names (the last one given wins) and
  // returns its result, or prints the usage and returns 0.
  int ParseCommandLine(int argc, char** argv);

  // Each returns 0 on success and 1 on failure.
  int Install();
  int Uninstall();
  int Start();
  int Stop();
  int GeneratePegasusConfig();
  // The action when none is given: logs that it would run as a service and returns 1.
  int RunAsService();

  virtual void PrintUsage();

  const char* GetServiceName() const { return m_name != nullptr ? m_name : m_defaultName; }
  const char* GetDisplayName() const { return m_displayName != nullptr ? m_displayName : m_defaultDisplayName; }

  static LVNTService* ms_instance;

 private:
  using Action = int (LVNTService::*)();

  // Opens the service manager and the service; on failure logs why and returns false.
  bool OpenService(os::ServiceConfig* config);
  // Waits while the service is in `pending`, up to the waits' limit; the state then.
  os::ServiceState WaitWhile(os::ServiceState pending);

  int m_argCount = 0;
  std::unique_ptr<const char*[]> m_args;
  const char* m_name = nullptr;
  const char* m_displayName = nullptr;
  const char* m_login = nullptr;
  const char* m_password = nullptr;
  const char* m_path = nullptr;
  std::uint32_t m_delayedAutoStart = 0;
  std::uint32_t m_preshutdownTimeout = 0;
  os::ServiceStatus m_status;
  const char* m_defaultName = "";
  const char* m_defaultDisplayName = "";
  const char* m_description = nullptr;
  // What the new service is made with: the access asked for it, its type, start type, error
  // control, load order group (none), the tag of a driver that starts with the system (which the
  // manager gives) and the services it depends on (none).
  std::uint32_t m_desiredAccess = 0;
  std::uint32_t m_serviceType = 0;
  std::uint32_t m_startType = 0;
  std::uint32_t m_errorControl = 0;
  const char* m_loadOrderGroup = nullptr;
  std::uint32_t m_tagId = 0;
  std::vector<std::string> m_dependencies;
  const char* m_sslCert = nullptr;
  const char* m_sslKey = nullptr;
};

// The text of a Windows error code for the service tool's lines: "TEXT (code: N)", or "An
// unknown system error occurred (code: N)." for a code without a text.
std::string FormatSystemError(os::ErrorCode code);
