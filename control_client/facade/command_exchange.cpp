#include "control_client/facade/command_exchange.h"

#include "control_client/command_builder.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "foundation/xml/xml_error.h"

namespace LumivaneFacade {

int Exchange(const HostID& host, CLVResponse* response, const Command& command, unsigned channel,
             Carried carried, ICustomCommandReceiver* receiver) {
  if (response == nullptr) return kResponseFailed;
  if (carried == Carried::kConsoleOnly && CurrentProfile() == Profile::kAutomation) {
    return kResponseFailed;
  }
  std::string xml;
  try {
    LVCommandBuilder builder(command.name);
    builder.SetModuleId(command.moduleId);
    for (const auto& [name, value] : command.params) builder.AddParam(name, value);
    if (!command.importedParams.empty()) builder.ImportParams(command.importedParams);
    xml = builder.GetXml();
  } catch (const xml::XmlError&) {
    return kResponseFailed;  // a value XML cannot carry (a NUL) never reaches the wire
  }
  return SocketsStorage().SendCommand(host, response, xml, CommandTimeout(), channel, receiver,
                                      true);
}

}  // namespace LumivaneFacade
