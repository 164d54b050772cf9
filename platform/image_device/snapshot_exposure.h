// The shadow-copy command that exposes a snapshot (0xF1, sub-code 6): the image device has the
// service serve one of its snapshots as a read-only LUN of the target the command names.
//
// Data (320 bytes): bytes 0-3 the kind (2: a snapshot), 4-11 the snapshot's id, 60-319 the
// target name, zero-terminated; all little-endian. Any thread.
#pragma once

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

class ImageDevice;

// Whether `command` is that command.
bool IsSnapshotExposure(const ssc::LUMIVANE_SCSI_COMMAND& command);
// Completes it: GOOD once the service serves the snapshot; ILLEGAL REQUEST for a device without
// snapshots (INVALID FIELD IN CDB), a short data-out (PARAMETER LIST LENGTH ERROR), another
// kind, an unknown snapshot, no target name or one the service refuses as a name (INVALID FIELD
// IN PARAMETER LIST); HARDWARE ERROR, INTERNAL TARGET FAILURE when the service fails otherwise.
void ExposeSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command);

}  // namespace image_device
