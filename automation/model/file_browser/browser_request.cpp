/*
 * Sends one browse request to a server's plug-in and judges the answer to a listing. The path is
 * checked before a command is built, so a refused path reaches no server and the reply carries the
 * reason instead.
 */
#include "automation/model/file_browser/browser_request.h"

#include <string>

#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"

namespace lumivanex {

int SendBrowserRequest(const HostID& host, std::string_view plugin, std::string_view request,
                       std::string_view path, CLVResponse& reply) {
  // The command's XML cannot even hold a NUL; the line's own rule says the rest.
  if (auto refusal = LineValueRefusal("dirname", path, LineValuePlace::kQuoted)) {
    reply.SetRefused(*refusal);
    return LumivaneFacade::kResponseRefused;
  }
  LVCommandBuilder command("control");
  command.SetModuleId(plugin);
  command.AddParam("pluginname", plugin);
  command.AddParam("function", request);
  command.AddParam("dirname", path);
  return LumivaneFacade::SendCommand(host, &reply, command.GetXml());
}

bool ListingAccepted(const CLVResponse& reply) {
  // rfind from position 0 matches only at the start: "Failed to open" is a refusal, while a later
  // "Failed" is not.
  const std::string answer = reply.GetResultValue();
  return reply.IsOK() && answer.rfind("Failed", 0) != 0 && answer.rfind("Failure", 0) != 0;
}

}  // namespace lumivanex
