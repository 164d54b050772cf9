#include "console/dialogs/image_browser/browser_request.h"

#include "control_client/command_builder.h"

std::string BrowserRequest(std::string_view pluginName, std::string_view function,
                           std::string_view dirname) {
  LVCommandBuilder command("control");
  command.SetModuleId(pluginName);
  command.AddParam("pluginname", pluginName);
  command.AddParam("function", function);
  command.AddParam("dirname", dirname);
  return command.GetXml();
}
