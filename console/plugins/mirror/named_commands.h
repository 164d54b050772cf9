// The named commands of mirrored devices (module numbers 11121 and 11124): the callback ids of
// their context-menu items. UI thread.
#pragma once

#include <string>

class HostID;
class IDevice;

namespace GenericPluginExtensions::HA {

// "runFullSynchronize" (the full synchronisation; it leaves `handled` alone, so the server is
// not refreshed for it), "runswitchpartner" (the replication manager), "runsnapshotmanager"
// (the snapshot manager, module 11121, not read-only), "runInterfaceManager" (the replication
// interfaces) and "runConnectDeviceToLocalHost" (the two steps of mounting the device on the
// local host); names compared without regard to case. These four set `handled`, the last one
// before it starts. Any other name does nothing.
void RunNamedCommand(const std::string& name, const HostID& server, IDevice& device, bool& handled);

}  // namespace GenericPluginExtensions::HA
