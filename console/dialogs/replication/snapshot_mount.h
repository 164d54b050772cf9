// Mounting a snapshot on a mirrored device through the console command its plug-in description
// declares for it. UI thread.
#pragma once

#include <cstdint>

class HostID;
class IDevice;

namespace GenericPluginExtensions::HA {

// Runs the "cmdMountHASnapshotOnImage" command of the plug-in whose number is the device's
// module number on `server`, with the parameter "snapshotId" set to `snapshotId` in decimal.
// 0 after success; -1 without a message when no such plug-in or command is loaded, and -1 after
// the plug-in showed a failure.
int MountSnapshot(const HostID& server, IDevice& device, uint64_t snapshotId);

}  // namespace GenericPluginExtensions::HA
