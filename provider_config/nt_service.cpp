#include "provider_config/nt_service.h"

#include <cstdio>
#include <cstring>

#include "provider_config/element_text.h"
#include "provider_config/logger.h"

LVNTService* LVNTService::ms_instance = nullptr;

namespace {

// The service is started with the system: automatic start, in the service manager's number.
constexpr std::uint32_t kAutomaticStart = 2;

const char kUsage[] =
    "Configurator of Lumivane SMI-S Agent.\n"
    "\n"
    "Usage:\n"
    "\n"
    "--install                 - installs the service as service \"name\";\n"
    "    --login <name>        - the service account name;\n"
    "    --password <password> - the service account password;\n"
    "    --delayed             - turn on DelayedAutoStart option, service group is not registered;\n"
    "    --timeout <value in ms>  - set service preshutdown wait timeout in ms;\n"
    "--uninstall               - uninstalls the service \"name\";\n"
    "--name <name>             - changes service name to \"name\"\n"
    "--display <display name>  - changes service display name to \"display name\"\n"
    "--path <path>             - changes path of service's executable to \"path\"\n"
    "-h, --help                - show help message.\n"
    "\n"
    "\n";

}  // namespace

LVNTService::LVNTService() {
  if (ms_instance != nullptr) {
    LogLine(0, kFacilityError, "assertion failed: %s:%d (%s)", "lvntservice", __LINE__, "!ms_instance");
  }
  ms_instance = this;
}

LVNTService::~LVNTService() {
  if (ms_instance == this) ms_instance = nullptr;
}

void LVNTService::PrintUsage() {
  std::fputs(kUsage, stdout);
  std::fflush(stdout);
}

int LVNTService::RunAsService() {
  LogLine(1, kFacilityConfigurator, "Starting in service mode...");
  return 1;
}

int LVNTService::ParseCommandLine(int argc, char** argv) {
  m_desiredAccess = os::kServiceAllAccess;
  m_serviceType = os::kServiceOwnProcess;
  m_startType = kAutomaticStart;
  m_errorControl = os::kServiceErrorNormal;
  m_description = "Lumivane SMI-S Agent CIMOM";
  m_args = std::make_unique<const char*[]>(static_cast<std::size_t>(argc > 0 ? argc : 1));
  m_args[0] = argc > 0 ? argv[0] : "";
  m_argCount = 1;
  Action action = &LVNTService::RunAsService;
  bool usage = false;

  struct ValueOption {
    const char* name;
    const char* LVNTService::*field;
  };
  static constexpr ValueOption kValueOptions[] = {
      {"login", &LVNTService::m_login},       {"password", &LVNTService::m_password},
      {"name", &LVNTService::m_name},         {"display", &LVNTService::m_displayName},
      {"path", &LVNTService::m_path},         {"ssl_cert", &LVNTService::m_sslCert},
      {"ssl_key", &LVNTService::m_sslKey},
  };
  struct ActionOption {
    const char* name;
    Action action;
  };
  static constexpr ActionOption kActions[] = {
      {"install", &LVNTService::Install},
      {"uninstall", &LVNTService::Uninstall},
      {"start", &LVNTService::Start},
      {"stop", &LVNTService::Stop},
      {"genpegconf", &LVNTService::GeneratePegasusConfig},
  };

  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strncmp(argument, "--", 2) == 0) {
      const char* option = argument + 2;
      bool known = true;
      const ActionOption* chosen = nullptr;
      for (const ActionOption& candidate : kActions) {
        if (std::strcmp(option, candidate.name) == 0) chosen = &candidate;
      }
      const ValueOption* valued = nullptr;
      for (const ValueOption& candidate : kValueOptions) {
        if (std::strcmp(option, candidate.name) == 0) valued = &candidate;
      }
      if (chosen != nullptr) {
        action = chosen->action;
      } else if (valued != nullptr || std::strcmp(option, "timeout") == 0) {
        if (i + 1 >= argc) {
          usage = true;
          continue;
        }
        const char* value = argv[++i];
        if (valued != nullptr) {
          this->*(valued->field) = value;
        } else {
          m_preshutdownTimeout = static_cast<std::uint32_t>(DecimalValue(value));
        }
      } else if (std::strcmp(option, "help") == 0) {
        usage = true;
      } else if (std::strcmp(option, "delayed") == 0) {
        m_delayedAutoStart = 1;
      } else {
        known = false;
      }
      if (!known) m_args[m_argCount++] = argument;
    } else if ((argument[0] == '-' || argument[0] == '/') &&
               (std::strcmp(argument + 1, "h") == 0 || std::strcmp(argument + 1, "?") == 0)) {
      usage = true;
    } else {
      m_args[m_argCount++] = argument;
    }
  }
  if (usage) {
    PrintUsage();
    return 0;
  }
  return (this->*action)();
}
