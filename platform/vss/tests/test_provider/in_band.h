// How the test provider reaches a volume's disk when it runs in band: through the volume's
// device handle (platform/os/device.h), which the process's disk stack carries to the LUN.
// Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace test_provider {

// The number of disk extents of `volume` (opened for reading).
os::ErrorCode VolumeExtentCount(const std::string& volume, uint32_t* count);

// The outcome of one vendor command.
struct InBandAnswer {
  uint8_t scsi_status = 0;
  uint32_t prepare_status = 0;  // the prepare command's 4-byte status
};

// Sends the vendor command `sub_code` with the signal kind and snapshot id in its CDB to
// `volume` (opened for reading and writing); the prepare command reads its 4-byte status.
os::ErrorCode SendVendorCommand(const std::string& volume, uint8_t sub_code, uint8_t signal_kind,
                                uint32_t snapshot_id, InBandAnswer* answer);

}  // namespace test_provider
