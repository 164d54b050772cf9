// What the plug-in asks of the volume that holds a path: sector and cluster sizes, total and
// free clusters, serial number, read-only state and the longest name component. The snapshot
// storage check of the device header, the tracker's journal volumes and its allocator files use
// it. Windows paths reach the host through the process's volume table. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace duplane {

inline constexpr uint32_t kVolumeFlagsWritable = 0x20;
inline constexpr uint32_t kVolumeReadOnly = 0x01;

struct VolumeCharacteristics {
  uint32_t bytes_per_sector = 0;
  uint32_t bytes_per_cluster = 0;  // bytes per sector x sectors per cluster
  uint32_t total_clusters = 0;
  uint32_t free_clusters = 0;  // free to the caller
  uint32_t serial_number = 0;
  uint32_t flags = 0;  // 0x20, or 0x21 when the volume is read-only
  uint32_t max_component_length = 0;
};

// Fills `record` for the volume of `path` (a Windows path through the volume table, or an
// absolute host path; it need not exist, its deepest existing folder is asked). The sector size
// is the logical block size of the block device under the volume (512 when it has none). True
// with the thread's last error 0, or false with it set: 87 for a missing path or record, the
// volume table's refusal of the path, or the error of the failed query.
bool GetVolumeCharacteristics(const char* path, VolumeCharacteristics* record);

// The host path of a Windows or host path as the volume queries take it: empty when the volume
// table refuses it (the thread's last error then says why).
std::string VolumeHostPath(const std::string& path);

}  // namespace duplane
