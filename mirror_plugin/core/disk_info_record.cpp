/*
 * Copies a node's disk information field by field to and from fixed record offsets, so the
 * struct's own layout never matters.
 */
#include "mirror_plugin/core/disk_info_record.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/core/little_endian.h"

namespace duplane {

void EncodeDiskInformation(const DiskInformation& info, uint8_t* record) {
  std::memset(record, 0, kDiskInfoRecordSize);
  // At most 1024 of the 1025 bytes are filled, so the zero from memset still ends the name.
  std::copy_n(info.host_name.begin(), std::min(info.host_name.size(), kDiskInfoHostNameWidth - 1),
              record + kDiskInfoHostName);
  PutLittleEndian(record + kDiskInfoImage, info.image, 8);
  PutLittleEndian(record + kDiskInfoFree, info.free, 8);
  PutLittleEndian(record + kDiskInfoTotal, info.total, 8);
}

DiskInformation DecodeDiskInformation(const uint8_t* record) {
  DiskInformation info;
  const char* host = reinterpret_cast<const char*>(record + kDiskInfoHostName);
  // The bounded length also copes with a name that has no zero.
  info.host_name.assign(host, strnlen(host, kDiskInfoHostNameWidth));
  info.image = LittleEndian(record + kDiskInfoImage, 8);
  info.free = LittleEndian(record + kDiskInfoFree, 8);
  info.total = LittleEndian(record + kDiskInfoTotal, 8);
  return info;
}

}  // namespace duplane
