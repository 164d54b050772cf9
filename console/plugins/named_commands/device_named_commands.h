// The named commands of the device kinds other than mirrored devices: the ids a context-menu item
// of a plug-in description names instead of a console command, which open the console's dialogs
// or run a fixed control command (see NamedCommands::Entry). Each run is handled unless said
// otherwise. UI thread.
#pragma once

#include "console/plugins/named_commands/server_command.h"

// RAM disks (module 11111): "runReplicationManager".
NamedCommands::Table RamDiskNamedCommands();
// Image files (11115): "runReplicationManager", and the console's own device commands for the
// device the menu was opened for: "ShowDeviceProperties" selects its tree row (its pages show),
// "RefreshDevice" reads it again, "RemoveDevice" asks the tree's removal questions and removes
// it as answered. These three report not handled: each refreshes what it changed itself.
NamedCommands::Table VorlansetNamedCommands();

// REZ devices (11117): "runsnapshotmanager", read-only while the device's "CurrentMode" is 3 to 6.
NamedCommands::Table RezNamedCommands();

// Deduplicated disks (11122, 11125, 11126): "rundeviceStatistics", "runsnapshotmanager",
// "takesnapshot", "runReplicationManager", "createManagementDevice". "takesnapshot" asks for
// the new snapshot's name and description and sends "createDDSnapshot"; a cancelled question
// sends nothing and is handled, a refused snapshot is shown ("Snapshot Creation failed") and a
// lost connection reported, both not handled. "createManagementDevice" opens the dialog that
// creates the device and its target, then refreshes the server and selects the new target in
// the tree (when the console holds the server); it is handled also when cancelled.
NamedCommands::Table DeduplicatedDiskNamedCommands();
