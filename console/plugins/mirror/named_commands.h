// The named commands of mirrored devices (module numbers 11121 and 11124): the callback ids of
// their context-menu items. UI thread.
#pragma once

#include "console/plugins/named_commands/server_command.h"

namespace GenericPluginExtensions::HA {

// "runFullSynchronize" (the full synchronisation; not handled, so the server is not refreshed
// for it), "runswitchpartner" and "AddReplica" (the replication manager, where a replica is
// added), "runsnapshotmanager" (the snapshot
// manager, module 11121, not read-only), "runInterfaceManager" (the replication interfaces) and
// "runConnectDeviceToLocalHost" (the two steps of mounting the device on the local host).
NamedCommands::Table MirroredDeviceNamedCommands();

}  // namespace GenericPluginExtensions::HA
