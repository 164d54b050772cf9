#include "platform/storage_service/control/commands/service_commands.h"

#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {

void AddServiceCommands(CommandTable& table, CommandServices& services) {
  AddTargetCommands(table, services);
  AddAccessRuleCommands(table, services);
  AddLogCommands(table, services);
  AddServerCommands(table, services);
}

}  // namespace storage_service::control
