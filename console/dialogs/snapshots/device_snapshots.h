#pragma once

#include <string>

class HostID;
class SnapShotsTree;

// Reads the snapshots of a device of `server` on its main connection into `tree` (the device
// kind's request, told by `moduleId`, without system or internal snapshots). False when the
// command was not carried or the server refused it; `tree` is then left as it was. Caller's
// thread.
bool ReadDeviceSnapshots(const HostID& server, const std::string& moduleId, const std::string& deviceId,
                         SnapShotsTree& tree);

// Whether a snapshot anywhere in the forest carries `name` exactly.
bool HasSnapshotNamed(const SnapShotsTree& tree, const std::string& name);
