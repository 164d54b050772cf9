#include "control_client/facade/command_exchange.h"

#include "control_client/command_builder.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/exchange_wait.h"
#include "control_client/facade/facade.h"
#include "foundation/xml/xml_error.h"

namespace LumivaneFacade {

int Exchange(const HostID& host, CLVResponse* response, const Command& command, unsigned channel,
             Carried carried, ICustomCommandReceiver* receiver) {
  if (response == nullptr) return kResponseFailed;
  const bool automation = CurrentProfile() == Profile::kAutomation;
  if ((carried == Carried::kConsoleOnly && automation) || (carried == Carried::kAutomationOnly && !automation)) {
    return kResponseFailed;
  }
  return ExchangeRaw(host, response, command, CommandTimeout(), channel, receiver);
}

int ExchangeRaw(const HostID& host, CLVResponse* response, const Command& command, int timeout,
                unsigned channel, ICustomCommandReceiver* receiver) {
  std::string xml;
  try {
    LVCommandBuilder builder(command.name);
    builder.SetModuleId(command.moduleId);
    for (const auto& [name, value] : command.params) builder.AddParam(name, value);
    if (!command.importedParams.empty()) builder.ImportParams(command.importedParams);
    xml = builder.GetXml();
  } catch (const xml::XmlError&) {
    // A value XML cannot carry (a NUL) never reaches the wire.
    return SocketsStorage().RefuseCommand(
        host, response,
        "the command '" + command.name + "' is not sent: a value holds a character that a "
        "command cannot carry (NUL)");
  }
  return Waited(host, [&] { return SocketsStorage().SendCommand(host, response, xml, timeout, channel, receiver, true); });
}

}  // namespace LumivaneFacade
