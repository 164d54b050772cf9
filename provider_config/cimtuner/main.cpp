// Cimtuner: the console configurator of the CIM provider. Without arguments it edits the
// provider configuration file question by question on the console; with arguments it is the
// service tool (install, uninstall, start or stop the CIM server's service, or write the CIM
// server's planned configuration). Its messages go to standard error; its exit status is the
// result of what it did: 0 on success, 1 on failure.

#include <cstdio>

#include "platform/os/error.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/cimtuner/interactive_editor.h"
#include "provider_config/logger.h"
#include "provider_config/nt_service.h"

namespace {

int EditConfiguration() {
  ConfigurationManager* manager = ConfigurationManager::GetInstance();
  manager->Init();
  // A first run has no file yet: the editor starts from the defaults and the save makes it.
  manager->LoadConfigFile();
  const bool accepted = RunInteractiveEditor(manager, stdin, stdout);
  if (!manager->SaveConfigFile()) {
    LogLine(0, kFacilityConfigurator, "*ERROR* Cannot save the configuration file '%s': %s.",
            manager->GetConfigFilePath().c_str(), FormatSystemError(os::ThreadError()).c_str());
    return 1;
  }
  return accepted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  g_activeLogger = &g_logger;
  g_activeLogger->SetLevel(3);
  if (argc <= 1) return EditConfiguration();
  LVNTService service;
  return service.ParseCommandLine(argc, argv);
}
