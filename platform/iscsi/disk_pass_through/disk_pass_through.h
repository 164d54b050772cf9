// Direct SCSI pass-through of the os::Device handles (platform/os/device.h) over iSCSI: each
// request logs in to the portal and target of the disk's entry (with its CHAP credentials when
// it has them), sends the request to the entry's LUN and logs out. The request's path, target
// and LUN fields are not consulted (the disk chooses the device) and reach the caller unchanged;
// direction 2 (left open) with a data length reads data in. Safe from any thread.
#pragma once

#include <cstddef>

#include "platform/os/device_tables.h"
#include "platform/os/error.h"

namespace initiator {

// The initiator name the pass-through logs in with.
std::string DiskPassThroughInitiatorName();

// Sends one request (the pass-through header at the start of `request`, its sense room within
// `size` bytes) to `disk`. kErrorSuccess with the SCSI status, sense and data in the request;
// else the initiator's error: the login's (1326 refused credentials, 10061 refused connection,
// 2 unknown target...), kErrorInvalidParameter for a request the connection refuses,
// kErrorTimeout, kErrorConnectionLost.
os::ErrorCode SendToDisk(const os::DiskEntry& disk, void* request, std::size_t size);

// Installs SendToDisk as the process's pass-through handler.
void InstallDiskPassThrough();

}  // namespace initiator
