/*
 * Turns a path into the size, space and state figures of the volume under it. The path first
 * becomes a host path, then is shortened to its deepest existing folder, because the system can
 * only query something that exists. The block device behind that folder gives the sector size,
 * from which the cluster figures are derived. The record is written only after both system queries
 * succeed, so a failed call leaves it unchanged.
 */
#include "mirror_plugin/browser/volume_characteristics.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>

#include "platform/os/error.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr uint32_t kDefaultSectorSize = 512;

// The logical block size of the block device (or the whole disk of a partition) `device`.
uint32_t LogicalSectorSize(dev_t device) {
  const std::string base =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  // A partition's sysfs folder has no queue of its own, so the second name looks in the parent
  // disk's folder.
  for (const char* file : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
    std::ifstream in(base + file);
    uint32_t size = 0;
    if (in >> size && size >= 512) return size;
  }
  return kDefaultSectorSize;
}

// The deepest existing folder of `host_path` (the path itself when it exists).
std::string ExistingPart(std::string host_path) {
  struct stat info;
  // Any stat failure climbs one level, not just a missing name. With only /mnt present, /mnt/a/b
  // becomes /mnt/a, then /mnt; the root ends the loop.
  while (stat(host_path.c_str(), &info) != 0 && host_path.size() > 1) {
    const size_t cut = host_path.find_last_of('/');
    host_path = cut == 0 || cut == std::string::npos ? "/" : host_path.substr(0, cut);
  }
  return host_path;
}

// Saturates instead of wrapping: 2^44 bytes in 4096-byte clusters are 2^32 clusters, reported as
// 2^32 - 1.
uint32_t Clamp32(unsigned long long value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

std::string VolumeHostPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const os::HostPath host = os::ToHostPath(path);
  if (!host) os::SetThreadError(host.error);
  return host ? host.path : std::string();
}

bool GetVolumeCharacteristics(const char* path, VolumeCharacteristics* record) {
  if (path == nullptr || *path == '\0' || record == nullptr) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return false;
  }
  const std::string host = VolumeHostPath(path);
  // The thread's error was already set by VolumeHostPath.
  if (host.empty()) return false;
  const std::string existing = ExistingPart(host);
  struct statvfs volume;
  struct stat info;
  if (statvfs(existing.c_str(), &volume) != 0 || stat(existing.c_str(), &info) != 0) {
    os::SetThreadErrorFromErrno(errno);
    return false;
  }
  const uint32_t sector = LogicalSectorSize(info.st_dev);
  const unsigned long long fragment = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
  // A cluster is at least one sector, which keeps the divisor below from being 0. Fragments of
  // 4096 bytes on 512-byte sectors give 8.
  const uint32_t sectors_per_cluster = fragment >= sector ? Clamp32(fragment / sector) : 1;
  const unsigned long long cluster = static_cast<unsigned long long>(sector) * sectors_per_cluster;
  *record = VolumeCharacteristics{};
  record->bytes_per_sector = sector;
  record->bytes_per_cluster = Clamp32(cluster);
  record->total_clusters = Clamp32(volume.f_blocks * fragment / cluster);
  record->free_clusters = Clamp32(volume.f_bavail * fragment / cluster);
  record->serial_number = static_cast<uint32_t>(volume.f_fsid);
  record->flags = kVolumeFlagsWritable | ((volume.f_flag & ST_RDONLY) != 0 ? kVolumeReadOnly : 0);
  record->max_component_length = Clamp32(volume.f_namemax);
  os::SetThreadError(os::kErrorSuccess);
  return true;
}

}  // namespace duplane
