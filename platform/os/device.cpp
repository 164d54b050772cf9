/*
 * Opens a volume or disk by name and answers control requests on the handle. Open resolves the
 * name against freshly loaded tables, takes a marker file to enforce the share modes, and copies
 * the extents and disks it needs, so the handle does not depend on the tables afterwards. Control
 * routes a request to DiskExtents, which packs the copied extents into bytes, or to PassThrough,
 * which gives the buffer to the installed handler. That handler is shared by the whole process
 * behind a lock.
 */
#include "platform/os/device.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace os {
namespace {

constexpr std::uint16_t kPassThroughHeaderLength = 56;

// A function-local static, so the lock exists at its first use even if a handler is installed
// during static initialisation.
std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const ScsiPassThroughHandler>& InstalledHandler() {
  static std::shared_ptr<const ScsiPassThroughHandler> handler;
  return handler;
}

// Takes the device's place in the share modes: its marker file, open with the handle's access
// to the data and its share. Nothing for a handle that neither reads nor writes.
ErrorCode TakeSharePlace(const std::string& device, unsigned access, unsigned share, File* marker) {
  access &= kAccessReadWrite;
  if (access == 0) return kErrorSuccess;
  const std::string folder = CoordinatorFolder() + "/open-devices";
  if (const ErrorCode error = MakeFolders(folder); error != kErrorSuccess) return error;
  return marker->Open(folder + "/" + device, access, share, FileDisposition::kOpenAlways, kFileNoLink);
}

// Writes the lowest byte first whatever the host's order: 0x1234 in 4 bytes becomes 34 12 00 00.
void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void SetScsiPassThroughHandler(ScsiPassThroughHandler handler) {
  std::lock_guard<std::mutex> hold(HandlerLock());
  // An empty function is stored as a null pointer, so PassThrough has a single test for a missing
  // handler.
  InstalledHandler() = handler ? std::make_shared<const ScsiPassThroughHandler>(std::move(handler)) : nullptr;
}

ErrorCode Device::Open(const std::string& name, unsigned access, unsigned share) {
  // Closing first releases this object's own marker, which could otherwise conflict with the new
  // open. An Open that fails therefore leaves the device closed.
  Close();
  const auto parsed = ParseDeviceName(name);
  if (!parsed) return SetThreadError(kErrorFileNotFound);
  const DeviceTables tables = DeviceTables::Load(CoordinatorFolder());
  std::vector<DiskEntry> disks;
  std::vector<DiskExtent> extents;
  std::string marker;
  if (parsed->kind == DeviceName::Kind::kPhysicalDrive) {
    const DiskEntry* disk = tables.FindDisk(parsed->number);
    if (!disk) return SetThreadError(kErrorFileNotFound);
    disks.push_back(*disk);
    marker = "disk-" + std::to_string(disk->number);
  } else {
    const VolumeEntry* volume = tables.FindVolume(*parsed);
    if (!volume) return SetThreadError(kErrorFileNotFound);
    extents = volume->extents;
    // The table refuses volumes on disks it does not hold, so every extent finds its disk.
    for (const DiskExtent& extent : extents) disks.push_back(*tables.FindDisk(extent.disk_number));
    marker = "volume-" + volume->guid.ToString();
  }
  if (const ErrorCode error = TakeSharePlace(marker, access, share, &share_marker_); error != kErrorSuccess) {
    return SetThreadError(error);
  }
  open_ = true;
  access_ = access;
  volume_ = parsed->kind != DeviceName::Kind::kPhysicalDrive;
  extents_ = std::move(extents);
  disks_ = std::move(disks);
  return SetThreadError(kErrorSuccess);
}

void Device::Close() {
  share_marker_.Close();
  open_ = false;
  access_ = 0;
  volume_ = false;
  extents_.clear();
  disks_.clear();
}

ErrorCode Device::Control(std::uint32_t code, const void* in, std::size_t in_size, void* out, std::size_t out_size,
                          std::size_t* returned) {
  if (returned) *returned = 0;
  std::size_t written = 0;
  // Stands for an unknown code and for an extents query on a disk, since neither enters a branch
  // below.
  ErrorCode result = kErrorInvalidFunction;
  if (!open_) {
    result = kErrorInvalidHandle;
  } else if (code == kIoctlVolumeGetVolumeDiskExtents && volume_) {
    result = DiskExtents(out, out_size, &written);
  } else if (code == kIoctlScsiPassThroughDirect) {
    result = PassThrough(in, in_size, out, out_size, &written);
  }
  if (returned) *returned = written;
  return SetThreadError(result);
}

ErrorCode Device::DiskExtents(void* out, std::size_t out_size, std::size_t* returned) const {
  if (!out || out_size < kDiskExtentsHeaderSize + kDiskExtentSize) return kErrorInsufficientBuffer;
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::memset(bytes, 0, kDiskExtentsHeaderSize);
  PutLittleEndian(bytes, extents_.size(), 4);
  std::size_t at = kDiskExtentsHeaderSize;
  for (const DiskExtent& extent : extents_) {
    // With two extents and 40 bytes of room, the first ends at 32 and the second would end at 56:
    // the caller gets kErrorMoreData and 32 bytes, while the count already says 2.
    if (at + kDiskExtentSize > out_size) {
      *returned = at;
      return kErrorMoreData;
    }
    std::memset(bytes + at, 0, kDiskExtentSize);
    PutLittleEndian(bytes + at, extent.disk_number, 4);
    PutLittleEndian(bytes + at + 8, extent.starting_offset, 8);
    PutLittleEndian(bytes + at + 16, extent.length, 8);
    at += kDiskExtentSize;
  }
  *returned = at;
  return kErrorSuccess;
}

ErrorCode Device::PassThrough(const void* in, std::size_t in_size, void* out, std::size_t out_size,
                              std::size_t* returned) const {
  if ((access_ & kAccessReadWrite) != kAccessReadWrite) return kErrorAccessDenied;
  // A volume passes requests to its disk only when it lies on one.
  if (disks_.size() != 1) return kErrorInvalidFunction;
  if (!in || !out || in_size < kPassThroughHeaderLength || out_size < kPassThroughHeaderLength) {
    return kErrorInvalidParameter;
  }
  std::uint16_t length = 0;
  std::memcpy(&length, in, sizeof length);
  if (length != kPassThroughHeaderLength) return kErrorInvalidParameter;
  // The handler works in place on out, so the request is moved there first; memmove allows the two
  // buffers to overlap.
  if (in != out) std::memmove(out, in, std::min(in_size, out_size));
  std::shared_ptr<const ScsiPassThroughHandler> handler;
  {
    // Only the pointer is copied under the lock. The request runs without it, so a slow disk does
    // not block other threads, and the copy keeps the handler alive if it is replaced meanwhile.
    std::lock_guard<std::mutex> hold(HandlerLock());
    handler = InstalledHandler();
  }
  if (!handler) return kErrorNotSupported;
  const ErrorCode result = (*handler)(disks_.front(), out, out_size);
  if (result == kErrorSuccess) *returned = out_size;
  return result;
}

}  // namespace os
