// The named commands of the device kinds other than mirrored devices: the ids a context-menu item
// of a plug-in description names instead of a console command, which open the console's dialogs
// or run a fixed control command. Each handler compares the name without regard to case, runs
// what it names for the device of `server`, and sets `handled` when it ran (a name it does not
// know leaves `handled` alone). UI thread.
#pragma once

#include <string>

class HostID;
class IDevice;

// RAM disks (module 11111) and image files (11115): "runReplicationManager".
void RunRamDiskNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled);
void RunVorlansetNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled);

// REZ devices (11117): "runsnapshotmanager", read-only while the device's "CurrentMode" is 3 to 6.
void RunRezNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled);

// Deduplicated disks (11122, 11125, 11126): "rundeviceStatistics", "runsnapshotmanager",
// "takesnapshot", "runReplicationManager", "createManagementDevice". "takesnapshot" asks for
// the new snapshot's name and description and sends "createDDSnapshot"; a cancelled question
// sends nothing and is handled,
// a refused snapshot is shown ("Snapshot Creation failed") and a lost connection reported, both
// leaving `handled` false. "createManagementDevice" opens the dialog that creates the device and
// its target, then refreshes the server and selects the new target in the tree (when the
// console holds the server); it is handled also when cancelled.
void RunDeduplicatedDiskNamedCommand(const std::string& name, const HostID& server, const IDevice& device,
                                     bool& handled);
