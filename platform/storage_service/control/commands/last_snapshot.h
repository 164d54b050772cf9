#pragma once

#include <optional>
#include <string>

namespace storage_service {
class DeviceHost;
class HostedDevice;
}  // namespace storage_service

namespace storage_service::control {

// The device record's "LastSnapshotId": the decimal id of the newest finished snapshot its
// plug-in lists for it ("0" when it lists none). Clients that take a snapshot by the device
// alone learn that it is done when this id changes. Nothing for a device whose plug-in keeps no
// snapshots of it or cannot list them now.
std::optional<std::string> LastSnapshotId(DeviceHost& devices, const HostedDevice& device);

}  // namespace storage_service::control
