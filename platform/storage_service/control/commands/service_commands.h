#pragma once

#include <string>

namespace storage_service {
class ServiceConfig;
}

namespace storage_service::control {

class CommandTable;
class ControlStore;

// What the service's command handlers work on: the service configuration (devices, targets,
// LUNs, CHAP, initiator access), the control commands' own settings, and the data folder whose
// logs/ holds the service's log files. Owned by whoever runs the listener; must outlive the
// table the handlers are added to. Both stores are safe from any thread.
struct CommandServices {
  ServiceConfig& config;
  ControlStore& store;
  std::string dataFolder;
};

// Adds the handler of every command the console's facade sends, one per command, to `table`.
// Commands on state the service keeps change it for real and persist; a command for a feature
// this service does not have answers the protocol's error form (101) naming the feature.
void AddServiceCommands(CommandTable& table, CommandServices& services);

}  // namespace storage_service::control
