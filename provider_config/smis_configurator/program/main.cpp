// LumivaneSMISConfigurator: the GUI editor of the CIM provider's configuration file, which
// restarts the CIM server's service after a save.

#include <string>
#include <vector>

#include "provider_config/logger.h"
#include "provider_config/smis_configurator/configurator_app.h"

int main(int argc, char** argv) {
  // Errors of the configuration library reach standard error; its debug lines stay off.
  g_activeLogger = &g_logger;
  CConfiguratorApp application(std::vector<std::string>(argv, argv + argc));
  return application.Run();
}
