// "dhcp": the network-boot configuration the console edits. "-task:getcfg" answers the document;
// "-cmd:..." changes it, one command per change, each finding its element by the parameter the
// console names it with and taking every further option as an attribute of it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage_service/control/commands/dhcp_configuration.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

// Every option of the line but the command and `key` (the parameter that names the element),
// in the line's order.
DhcpConfiguration::Attributes AttributesOf(const CommandLine& line, std::string_view key) {
  DhcpConfiguration::Attributes attributes;
  for (const auto& [name, value] : line.options) {
    if (name != "cmd" && name != key) attributes.emplace_back(name, value);
  }
  return attributes;
}

// The console reads a refusal's reason from the reply's `context`.
ControlReply Answer(const std::optional<std::string>& refusal) {
  if (!refusal) return ControlReply::Ok();
  return ControlReply::Failure(kStatusFailed, "Failed").Field("context", *refusal);
}

ControlReply Dhcp(DhcpConfiguration& configuration, const CommandLine& line) {
  if (line.Option("task")) {
    if (OptionText(line, "task") != "getcfg") {
      return ErrorReply(kStatusParameterError, "unknown -task '" + OptionText(line, "task") + "' of dhcp");
    }
    std::string error;
    const std::optional<std::string> document = configuration.DocumentXml(&error);
    if (!document) return ErrorReply(kStatusFailed, error);
    ControlReply reply;
    reply.xmlBody = "<response>" + *document + "</response>";
    return reply;
  }
  const std::string cmd = OptionText(line, "cmd");
  if (cmd == "setglobalpath") return Answer(configuration.SetGlobal(AttributesOf(line, "")));
  if (cmd == "addsubnet") return Answer(configuration.AddSubnet(AttributesOf(line, "")));
  if (cmd == "editsubnet") {
    return Answer(configuration.EditSubnet(OptionText(line, "key"), AttributesOf(line, "key")));
  }
  if (cmd == "removesubnet") return Answer(configuration.RemoveSubnet(OptionText(line, "key")));
  const std::string gateway = OptionText(line, "gateway");
  const DhcpConfiguration::Attributes attributes = AttributesOf(line, "gateway");
  if (cmd == "addrange") return Answer(configuration.AddToSubnet(gateway, "pool", attributes));
  if (cmd == "removerange") return Answer(configuration.RemovePool(gateway, attributes));
  if (cmd == "addhost") return Answer(configuration.AddToSubnet(gateway, "host", attributes));
  if (cmd == "edithost") return Answer(configuration.EditHost(gateway, attributes));
  if (cmd == "removehost") return Answer(configuration.RemoveHost(gateway, attributes));
  return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of dhcp");
}

}  // namespace

void AddDhcpCommands(CommandTable& table, CommandServices& services) {
  auto configuration = std::make_shared<DhcpConfiguration>(services.dataFolder);
  table.Add("dhcp", CommandTable::Access::kLoggedIn,
            [configuration](ControlSession&, const CommandLine& line) { return Dhcp(*configuration, line); });
}

}  // namespace storage_service::control
