#include "console/shell/resources_loader.h"

#include <exception>

#include "console/backup/model/backup_servers_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_view.h"
#include "control_client/command_transform.h"
#include "platform/ui/window/window.h"

std::vector<ResourcesLoaderStep> ConsoleResourcesLoaderSteps() {
  return {
      {"product catalogue",
       [] {
         if (GetLumivaneProductsRegistry().LoadProducts() == LumivaneProductsRegistry::kLoaded) {
           GetConnectionsStorage().RefreshProductInfo();
           GetBackupServersStorage().RefreshProductInfo();
         }
       }},
      {"console plug-ins", [] { GetPluginsManager().LoadAllPlugins(); }},
      {"plug-ins in use", [] { GetConfigurationManager().GetViewOptions().ResetPluginsUsed(); }},
      {"command transform table", [] { CLVConnectTransformTo::LoadTable(); }},
      {"wizard style",
       [] {
         const bool allowed = GetConfigurationManager().GetViewOptions().IsWizardAeroStyleAllowed();
         GetLogManager().LogInfo("'Aero' style for wizard %s", allowed ? "allowed" : "forbidden");
       }},
  };
}

int RunResourcesLoader(std::uint64_t splash, bool fullScreen, const std::vector<ResourcesLoaderStep>& steps) {
  if (splash == 0 && !fullScreen) {
    GetLogManager().LogError(0, "LumivaneManagementConsoleApp::ResourcesLoader>> pSplashDialog = NULL!");
    return 1;
  }
  const ui::WindowHandle splashWindow = splash;
  for (const ResourcesLoaderStep& step : steps) {
    try {
      step.run();
    } catch (const std::exception& failure) {
      if (splashWindow != 0) ui::Window::Post(splashWindow, ui::msg::kClose);
      GetLogManager().LogError(0, "LumivaneManagementConsoleApp::ResourcesLoader>> %s failed: %s", step.name.c_str(),
                               failure.what());
      return 1;
    } catch (...) {
      if (splashWindow != 0) ui::Window::Post(splashWindow, ui::msg::kClose);
      GetLogManager().LogError(0, "LumivaneManagementConsoleApp::ResourcesLoader>> %s failed", step.name.c_str());
      return 1;
    }
  }
  if (splashWindow != 0) ui::Window::Post(splashWindow, ui::msg::kClose);
  return 0;
}
