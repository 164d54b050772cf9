// The server's disk volumes offered as devices ("volumes" = "yes"): each hard-disk volume that
// no descriptor names yet gets one, named from the symlink prefix and the lowest free number.
// The scan and the rescan run with the device-list lock held.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace duplane {

class DeviceList;

// The system's volumes and the queries the scan makes of them. Each query opens what it needs
// and closes it again. Calls come from one thread at a time (the list lock is held).
class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  // The volume name behind a mount point such as "C:\"; none when the letter has no volume.
  virtual std::optional<std::string> VolumeNameForMountPoint(const std::string& mount_point) = 0;
  // Every volume name of the system (each ends with a backslash).
  virtual std::vector<std::string> EnumerateVolumes() = 0;
  // Opens the device path for attribute access (shared for reading and writing).
  virtual os::ErrorCode OpenForAttributes(const std::string& device_path) = 0;
  // Reads the disk extents of the volume; an error means it is no hard-disk volume.
  virtual os::ErrorCode QueryDiskExtents(const std::string& device_path) = 0;
  // Opens it for reading and writing without buffering.
  virtual os::ErrorCode OpenForReadWrite(const std::string& device_path) = 0;
  // Whether a file system is mounted on it.
  virtual bool IsMounted(const std::string& device_path) = 0;
};

// The system's volume functions, or null when the system has none (the scan is then off). This
// system keeps its volumes as folders mapped to drive letters, which are no disk devices, so
// there are none here.
std::unique_ptr<VolumeSource> OpenSystemVolumeSource();

// Adds a descriptor for each hard-disk volume of `source` that no descriptor's "file" names.
void ScanVolumes(DeviceList& list, VolumeSource& source, const std::string& symlink_prefix);

// Marks what stays (descriptors with a device object, volumes found again, raw device paths
// that still open), scanning first when `source` is given, and frees the rest.
void RescanDevices(DeviceList& list, VolumeSource* source, const std::string& symlink_prefix);

}  // namespace duplane
