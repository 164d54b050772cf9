// The disk information of one node of a mirrored device: its host name, the device size and the
// space of the volume that holds the image, and the 1049-byte record in which a partner sends it
// (packed, little-endian). Plain values; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace duplane {

// Record layout: host name 0..1024 (zero-terminated), image 1025, free 1033, total 1041.
inline constexpr uint32_t kDiskInfoRecordSize = 1049;
inline constexpr size_t kDiskInfoHostName = 0, kDiskInfoHostNameWidth = 1025, kDiskInfoImage = 1025,
                        kDiskInfoFree = 1033, kDiskInfoTotal = 1041;

struct DiskInformation {
  std::string host_name;
  uint64_t image = 0;  // the device size, up to the next whole MiB
  uint64_t free = 0;   // free bytes of the image's volume
  uint64_t total = 0;  // its total bytes
};

// Writes `info` into the record of kDiskInfoRecordSize bytes (zeroed first); a host name longer
// than its field is cut to it.
void EncodeDiskInformation(const DiskInformation& info, uint8_t* record);
// Reads a record of kDiskInfoRecordSize bytes; the host name ends at its field's end at latest.
DiskInformation DecodeDiskInformation(const uint8_t* record);

}  // namespace duplane
