// The shadow-copy commands that expose a snapshot (0xF1, sub-code 6) and hide it again
// (sub-code 7): the image device has the service serve one of its snapshots as a read-only LUN
// of the target the command names, and stop serving it.
//
// Expose data (320 bytes): bytes 0-3 the kind (2: a snapshot), 4-11 the snapshot's id, 60-319
// the target name, zero-terminated. Hide data (44 bytes): bytes 0-3 the kind (1), 4-23 the
// served disk's serial id (the requester's; not read here), 24-31 the snapshot's id. All
// little-endian. Any thread.
#pragma once

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

class ImageDevice;

// Whether `command` is one of these commands.
bool IsExposeOrHide(const ssc::LUMIVANE_SCSI_COMMAND& command);
// Completes it: GOOD once the service serves the snapshot; ILLEGAL REQUEST for a device without
// snapshots (INVALID FIELD IN CDB), a short data-out (PARAMETER LIST LENGTH ERROR), another
// kind, an unknown snapshot, no target name or one the service refuses as a name (INVALID FIELD
// IN PARAMETER LIST); HARDWARE ERROR, INTERNAL TARGET FAILURE when the service fails otherwise.
void ExposeSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command);
// Completes a hide: GOOD once the service no longer serves the snapshot (its LUN gone, and the
// target gone when the exposure made it and it serves nothing else); ILLEGAL REQUEST for a
// device without snapshots (INVALID FIELD IN CDB), a short data-out (PARAMETER LIST LENGTH
// ERROR), another kind or a snapshot the service does not serve for this device (INVALID FIELD
// IN PARAMETER LIST); HARDWARE ERROR, INTERNAL TARGET FAILURE when the service fails otherwise.
void HideSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command);
// Runs whichever of the two `command` is.
void ExposeOrHideSnapshot(ImageDevice& device, ssc::LUMIVANE_SCSI_COMMAND& command);

}  // namespace image_device
