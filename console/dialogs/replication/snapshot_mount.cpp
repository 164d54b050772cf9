/*
 * Looks up the plug-in by the device's module number, then its mount command, and runs that with
 * the snapshot id as the one parameter. A missing plug-in or command ends in -1 before anything
 * runs; otherwise the plug-in's own return value is passed on.
 */
#include "console/dialogs/replication/snapshot_mount.h"

#include <string>

#include "console/controller/commands/console_command_parameters.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"

namespace GenericPluginExtensions::HA {

int MountSnapshot(const HostID& server, IDevice& device, uint64_t snapshotId) {
  IPlugin* plugin = GetPluginsManager().FindPluginByModuleID(device.GetModuleId());
  if (plugin == nullptr) return -1;
  ConsoleCommandParameters parameters;
  IConsoleCommand* command = plugin->GetConsoleCommand("cmdMountHASnapshotOnImage");
  if (command == nullptr) return -1;
  parameters.SetParameter("snapshotId", std::to_string(snapshotId));
  return plugin->RunConsoleCommand(server, &device, command, &parameters, nullptr);
}

}  // namespace GenericPluginExtensions::HA
