#pragma once

// Connecting a device to the local host: the server mounts everything the device holds. Shared
// by the device item and the clustered-storage item. UI thread.

#include "foundation/values/host_id/host_id.h"

class Device;

// "DeviceMountAllGetID" for the device, accepted while "Pending", then with the reply's "CmdId"
// "DeviceMountAll", accepted once "Completed", each behind a wait dialog on the server's main
// connection. A lost connection is reported once (OnHostLoseConnection); a refusal is shown
// with the server's description; a first reply without a command id is shown as "Failed.
// Command id empty" and nothing more is sent. Success shows nothing.
void MountAllOfDevice(const HostID& server, const Device& device);
