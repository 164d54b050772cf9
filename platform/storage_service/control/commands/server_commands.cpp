// The server's option parameters, its information, events and event actions, operations, the
// "list" command's dispatch, and the commands of features this service does not have.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/os/host.h"
#include "platform/storage_service/control/commands/access_rules.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_actions.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/control/commands/machine_load.h"
#include "platform/storage_service/control/control_settings.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {
namespace {

using Access = CommandTable::Access;

constexpr char kOptionPrefix[] = "option.";

// An option comes back as its Name and its Value, the form the console's options read; an
// option never set has no Value, so that the console shows its own default for it.
ControlReply GetOption(CommandServices& services, const CommandLine& line) {
  if (line.words.size() < 2) return ErrorReply(kStatusParameterError, "get needs a parameter name");
  const std::string& name = line.words[1];
  // The default access rule has one home, the access rules' own store.
  if (name == kDefaultAccessPolicyOption) {
    return ControlReply::Ok().Field(name, DefaultAccessAction(services.store));
  }
  ControlReply reply = ControlReply::Ok().Field("Name", name);
  if (const auto value = services.store.Value(kOptionPrefix + name)) reply.Field("Value", *value);
  return reply;
}

// "set <name> = "<value>"": the value is the quoted text after the equals sign.
ControlReply SetOption(CommandServices& services, const CommandLine& line) {
  if (line.words.size() < 3 || line.words[2] != "=") {
    return ErrorReply(kStatusParameterError, "set needs the form: set <name> = \"<value>\"");
  }
  // The value starts after the equals sign and its blanks (the profiles space it differently).
  std::string value = line.TextAfterWords(2);
  value = value.substr(value.find('=') + 1);
  value.erase(0, value.find_first_not_of(' '));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (line.words[1] == kDefaultAccessPolicyOption) return SetDefaultAccessAction(services, value);
  std::string error;
  if (!services.store.SetValue(kOptionPrefix + line.words[1], value, &error)) {
    return ErrorReply(kStatusFailed, error);
  }
  // The console keeps what the reply says was stored, as it does after a "get".
  return ControlReply::Ok().Field("Name", line.words[1]).Field("Value", value);
}

// Whether `name` can name a setting in the rules' list: the clients read each listed field as an
// element named like it and start a rule at "cookie" in any case, so a setting is a plain name
// (an ASCII letter or '_', then letters, digits, '_', '-' or '.') that is no rule field in any case.
bool IsSettingName(const std::string& name) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (name.empty() || !letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  for (const char* field : {"cookie", "type", "maskCode", "maskSeverity"}) {
    if (ssc::EqualsNoCase(name, field)) return false;
  }
  return true;
}

ControlReply EventAction(CommandServices& services, const CommandLine& line) {
  const std::string cmd = OptionText(line, "cmd");
  auto rows = services.store.Rows(kEventActionsTable);
  std::string error;
  if (cmd == "add") {
    ControlReply reply;
    std::string type;
    if (!RequireOption(line, "type", &type, &reply)) return reply;
    std::vector<std::string> row = {"", type, OptionText(line, "severity"), OptionText(line, "plugins")};
    // The action's own settings travel as further options, kept as name and value.
    for (const auto& [name, value] : line.options) {
      if (name == "cmd" || name == "type" || name == "severity" || name == "plugins" || name == kPasswordFromOption) {
        continue;
      }
      if (!IsSettingName(name)) return ErrorReply(kStatusParameterError, "'" + name + "' is no action setting");
      row.push_back(name);
      row.push_back(value);
    }
    // A rule that could never be carried out would be listed and never act.
    if (auto refusal = PrepareEventAction(services, row)) return ErrorReply(kStatusParameterError, *refusal);
    if (const std::string from = OptionText(line, kPasswordFromOption); !from.empty()) {
      if (auto refusal = TakePasswordOf(rows, from, row)) return ErrorReply(kStatusParameterError, *refusal);
    }
    row[kActionCookie] = services.store.NextId(kEventActionsTable);
    const std::string cookie = row[kActionCookie];
    rows.push_back(std::move(row));
    if (!services.store.SetRows(kEventActionsTable, rows, &error)) return ErrorReply(kStatusFailed, error);
    return ControlReply::Ok().Field("cookie", cookie);
  }
  if (cmd == "remove") {
    const std::string id = OptionText(line, "id");
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return !row.empty() && row[0] == id; });
    if (found == rows.end()) return ErrorReply(kStatusFailed, "no event action '" + id + "'");
    rows.erase(found);
    if (!services.store.SetRows(kEventActionsTable, rows, &error)) return ErrorReply(kStatusFailed, error);
    return ControlReply::Ok();
  }
  return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of eventaction");
}

// The notification kinds the service carries out beyond the text file, the system log and
// e-mail: one kind of its own with two settings, a tag and a file of its own.
ControlReply ListNotificationTypes() {
  return ControlReply::Ok()
      .Field("symlink", kJournalType)
      .Field("description", "Journal with a tag")
      .Field("name", "tag")
      .Field("description", "Tag")
      .Field("type", "text")
      .Field("name", "journalfile")
      .Field("description", "Journal File")
      .Field("type", "serverfile");
}

constexpr char kIsnsServersValue[] = "isns.servers";

// Why one piece of an iSNS list ("name-or-address:port") cannot be kept; empty when it can.
std::string IsnsPieceRefusal(const std::string& piece) {
  const std::size_t colon = piece.find(':');
  if (colon == std::string::npos || colon == 0) return "needs a host name or address, ':' and a port";
  const std::string port = piece.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(port) < 1 || std::stoul(port) > 65535) {
    return "needs a port from 1 to 65535";
  }
  return {};
}

// The iSNS servers the service is given are kept, as the list the console sends ("name:port"
// pieces joined by ","), and listed back; the service itself registers with none of them.
ControlReply Isns(CommandServices& services, const CommandLine& line) {
  const std::string cmd = OptionText(line, "cmd");
  if (cmd == "list") return ControlReply::Ok().Field("Value", services.store.Value(kIsnsServersValue).value_or(""));
  if (cmd != "set") return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of isns");
  // An empty list empties it; a set that names no list at all is no request to drop them.
  const bool named = std::any_of(line.options.begin(), line.options.end(),
                                 [](const auto& option) { return option.first == "servers"; });
  if (!named) return ErrorReply(kStatusParameterError, "isns -cmd:set needs the list in -servers");
  const std::string list = OptionText(line, "servers");
  std::size_t start = 0;
  while (!list.empty() && start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string piece = list.substr(start, end - start);
    if (const std::string why = IsnsPieceRefusal(piece); !why.empty()) {
      return ErrorReply(kStatusParameterError, "the iSNS server '" + piece + "' " + why);
    }
    start = end + 1;
  }
  std::string error;
  if (!services.store.SetValue(kIsnsServersValue, list, &error)) return ErrorReply(kStatusFailed, error);
  return ControlReply::Ok();
}

ControlReply List(CommandServices& services, const CommandLine& line) {
  const std::string what = OptionText(line, "what");
  if (what == "listenports") return ListListenPorts(services);
  if (what == "nolistenports") return ListNoListenPorts(services);
  if (what == "activeports") return ListActivePorts(services);
  if (what == "defaultlistenport") return ListDefaultListenPort(services);
  if (what == "numa") return ListNumaNodes(services);
  // The service has no experimental features to offer.
  if (what == "expfeatures") return ControlReply::Ok();
  if (what == "notificationtypes") return ListNotificationTypes();
  if (what == "targets") return ListTargets(services);
  if (what == "devices") return ListDevices(services);
  if (what == "permissions") return ListPermissions(services);
  if (what == "acl") return ListAccessRules(services);
  if (what == "events") return ListEvents(services, line);
  if (what == "eventactions") return ListEventActions(services);
  if (what == "serverinfo") return ListServerInformation(services);
  // The service serves its targets itself: no initiator driver of the operating system is
  // needed, so none is ever missing and no installation is started.
  if (what == "dravolindriver") return ControlReply::Ok().Field("IsDravolinDriverInstalled", "Yes");
  if (what == "targetstatistic") return TargetStatistic(services, line);
  if (what == "PerformanceCounters") return PerformanceCounters(services, line);
  if (what == "interfaces") return ListInterfaces(services, OptionText(line, "mask") == "yes");
  if (what == "plugins") return ListPlugins(services);
  if (what == "storagepools") return ListStoragePools(services);
  return NotSupported("The list of '" + what + "'");
}

// Commands of features this service does not have, with the feature each names.
const std::map<std::string, std::string>& Unsupported() {
  static const std::map<std::string, std::string> features = {
      {"vsa", "The appliance's service channel commands"},
      {"recoverssreg", "Recovering a snapshot registry"},
      // A snapshot list for a module the client's table has no line for comes as its XML.
      {"getSnapshotsInfo", "Snapshots"},
  };
  return features;
}

// Switching between experimental and release modules ("update", "rollback"): the service ships
// release modules only and lists no experimental ones, so a switch that names none has nothing
// to do and any module it names is not one of the service's.
ControlReply SwitchExpFeatures(const CommandLine& line) {
  const std::string operation = OptionText(line, "operation");
  if (operation != "update" && operation != "rollback") {
    return ErrorReply(kStatusParameterError, "the modules' operation '" + operation + "' is neither update nor rollback");
  }
  const std::string modules = OptionText(line, "module");
  if (!modules.empty()) {
    return ErrorReply(kStatusParameterError, "the service has no experimental module '" + modules.substr(0, modules.find(',')) + "'");
  }
  return ControlReply::Ok();
}

}  // namespace

ControlReply ListEventActions(CommandServices& services) {
  ControlReply reply;
  for (auto row : services.store.Rows(kEventActionsTable)) {
    if (row.size() < kActionSettings) row.resize(kActionSettings);
    reply.Field("cookie", row[kActionCookie]).Field("type", row[kActionType]);
    reply.Field("maskCode", row[kActionCodes]).Field("maskSeverity", row[kActionSeverity]);
    for (std::size_t i = kActionSettings; i + 1 < row.size(); i += 2) {
      reply.Field(row[i], ListedActionSetting(services, row[i], row[i + 1]));
    }
  }
  return reply;
}

ControlReply ListServerInformation(CommandServices&) {
  ControlReply reply = ControlReply::Ok().Field("HostName", os::HostName()).Field("ServerVersion", kServiceVersion);
  // The machine's memory in bytes, the scale of the console's memory graph.
  // The memory still free for new devices kept in memory.
  if (const auto load = ReadMachineLoad()) {
    reply.Field("RAMTotal", std::to_string(load->memoryTotal))
        .Field("RAMAvailable", std::to_string(load->memoryAvailable));
  }
  return reply;
}

void AddServerCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("get", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return GetOption(*s, line); });
  // The value is the raw text after the equals sign: it may hold quotes.
  table.Add("set", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return SetOption(*s, line); },
            CommandTable::LineText::kRaw);
  table.Add("list", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return List(*s, line); });
  table.Add("eventaction", Access::kLoggedIn, [s](ControlSession&, const CommandLine& line) {
    const auto hold = s->store.HoldForChange();
    return EventAction(*s, line);
  });
  table.Add("queryperfdata", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return QueryPerformanceData(*s, line); });
  table.Add("isns", Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return Isns(*s, line); });
  table.Add("expfeatures", Access::kLoggedIn,
            [](ControlSession&, const CommandLine& line) { return SwitchExpFeatures(line); });
  for (const auto& [command, feature] : Unsupported()) {
    table.Add(command, Access::kLoggedIn,
              [feature = feature](ControlSession&, const CommandLine&) { return NotSupported(feature); });
  }
}

}  // namespace storage_service::control
