#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/device_tables.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

// Device handles of volumes and disks: "\\?\Volume{GUID}" (with or without its trailing
// backslash), "\\.\X:" and "\\.\PhysicalDriveN", opened through the coordinator's volume and
// disk tables (device_tables.h). A handle answers device-control requests: the disk-extents
// query of a volume and the direct SCSI pass-through, which reaches the disk's LUN through the
// handler that the iSCSI layer installs (this layer sits below it and knows no iSCSI).
//
// A handle that may read or write the device takes part in the share modes as a file does: its
// access and share are checked against every other open handle of the same disk or volume (a
// volume opened by letter is the volume of its GUID), in this process and in any other, through
// a marker file per device in the coordinator's folder ("open-devices/"); a conflict is
// kErrorSharingViolation (32). An exclusive open (kShareNone) so keeps every other reader and
// writer out until it is closed.
//
// One owner; not copyable, movable. Every failing call returns the Windows error and stores it
// as the thread's last error.
namespace os {

// Device-control codes.
inline constexpr std::uint32_t kIoctlVolumeGetVolumeDiskExtents = 0x00560000;
inline constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x0004D014;

// The disk-extents answer: a count (4 bytes and 4 of padding), then 24 bytes per extent (disk
// number, 4 bytes of padding, starting offset, length), little-endian.
inline constexpr std::size_t kDiskExtentsHeaderSize = 8;
inline constexpr std::size_t kDiskExtentSize = 24;

// Carries one direct pass-through request (the 56-byte header at the start of `request`, the
// sense room inside its `size` bytes) to `disk` and writes the outcome into it. Returns the
// initiator's error when the disk cannot be reached; the SCSI status travels in the request.
using ScsiPassThroughHandler = std::function<ErrorCode(const DiskEntry& disk, void* request, std::size_t size)>;

// Installs the process's pass-through handler (replacing one installed before); an empty one
// takes it away. Safe from any thread; a request in flight keeps the handler it started with.
void SetScsiPassThroughHandler(ScsiPassThroughHandler handler);

class Device {
 public:
  Device() = default;
  Device(Device&&) noexcept = default;
  Device& operator=(Device&&) noexcept = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Opens the device `name` with `access` (os::FileAccess bits) and `share` (os::FileShare bits)
  // through the tables of CoordinatorFolder(), re-read on every open. kErrorFileNotFound (2) for
  // a name that is no device name or that the tables do not hold; kErrorSharingViolation when an
  // open handle of the same device conflicts.
  ErrorCode Open(const std::string& name, unsigned access, unsigned share);
  void Close();
  bool IsOpen() const { return open_; }

  // Carries out a device-control request. kIoctlVolumeGetVolumeDiskExtents on a volume:
  // kErrorInsufficientBuffer when `out` cannot hold one extent, kErrorMoreData (with the count
  // and the extents that fit) when it cannot hold them all. kIoctlScsiPassThroughDirect, on a
  // disk or a volume of one extent, opened for reading and writing: `in` is copied to `out`
  // (both at least the 56-byte header, whose length field must say 56) and the request in `out`
  // goes to the disk; kErrorNotSupported while no handler is installed. Any other code, or a
  // request the device cannot take: kErrorInvalidFunction. `*returned` (optional) receives the
  // bytes written to `out`.
  ErrorCode Control(std::uint32_t code, const void* in, std::size_t in_size, void* out, std::size_t out_size,
                    std::size_t* returned = nullptr);

 private:
  ErrorCode DiskExtents(void* out, std::size_t out_size, std::size_t* returned) const;
  ErrorCode PassThrough(const void* in, std::size_t in_size, void* out, std::size_t out_size,
                        std::size_t* returned) const;

  bool open_ = false;
  unsigned access_ = 0;
  File share_marker_;  // open while the handle reads or writes the device
  bool volume_ = false;
  std::vector<DiskExtent> extents_;  // of a volume
  std::vector<DiskEntry> disks_;     // the disk of a drive; the disks of a volume's extents
};

}  // namespace os
