/*
 * Fills the command table group by group, then wraps the two login handlers found in it so that a
 * refused login also leaves an event.
 */
#include "platform/storage_service/control/commands/service_commands.h"

#include <string_view>

#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

// A refused login becomes an event; the login commands themselves know nothing of events.
void RecordRefusedLogins(CommandTable& table, CommandServices& services, std::string_view name) {
  const CommandTable::Entry* entry = table.Find(ParseCommandLine(name));
  if (entry == nullptr) return;
  CommandServices* s = &services;
  // The handler found is copied into the new closure, which goes in under the same name and access
  // level, so the wrapper calls the earlier handler and not itself.
  table.Add(std::string(name), entry->access,
            [s, inner = entry->handler](ControlSession& session, const CommandLine& line) {
              ControlReply reply = inner(session, line);
              // Only this status leaves an event; the reply goes back unchanged either way.
              if (reply.code == kStatusCredentialsRefused) {
                RecordEvent(*s, EventCode::kSystemError, EventSeverity::kWarning,
                            "control login refused from " + os::FormatIpv4(session.peer));
              }
              return reply;
            });
}

}  // namespace

void AddServiceCommands(CommandTable& table, CommandServices& services) {
  AddTargetCommands(table, services);
  AddDeviceCommands(table, services);
  AddAccessRuleCommands(table, services);
  AddLogCommands(table, services);
  AddServerCommands(table, services);
  AddControlInterfaceCommands(table, services);
  AddListenPointCommands(table, services);
  AddDhcpCommands(table, services);
  // Runs last because each login is looked up in the table: one not registered by then is skipped
  // without an error, and its refusals go unrecorded.
  for (const char* login : {"login", "auth check"}) RecordRefusedLogins(table, services, login);
}

}  // namespace storage_service::control
