#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/uuid.h"

// The volumes and disks that device handles (device.h) open: a volume table (volume name to
// disk extents) and a disk table (disk number to the iSCSI LUN that serves it), two text files
// in the shadow-copy coordinator's folder. Whoever lays out the machine writes them; a name
// that no entry holds is not a device here, and an entry that names something outside the
// tables (an extent on a disk the disk table lacks) is refused, never guessed.
//
// volumes.conf, one volume a line:  {GUID} [X:] DISK@OFFSET+LENGTH...
// disks.conf, one disk a line:      N ADDRESS[:PORT] TARGET LUN [CHAP-NAME CHAP-SECRET]
// Blank lines and lines that begin with '#' are skipped; fields are separated by blanks.
//
// The files are read only when the caller's own user (or root) owns them and nobody else may
// write them; a disk entry that holds a CHAP secret is refused unless only its owner may read
// the file; a file longer than 1 MiB is refused. Plain values; loading is safe from any thread.
namespace os {

inline constexpr const char* kCoordinatorFolderVariable = "LUMIVANE_VSS_COORDINATOR_FOLDER";
inline constexpr const char* kVolumeTableFile = "volumes.conf";
inline constexpr const char* kDiskTableFile = "disks.conf";

// The coordinator's folder now: the variable when it names an absolute folder, else
// UserDataFolder()/lumivane/vss-coordinator (the variable is read on every call).
std::string CoordinatorFolder();

struct DiskExtent {
  std::uint32_t disk_number = 0;
  std::uint64_t starting_offset = 0;  // bytes
  std::uint64_t length = 0;           // bytes
  bool operator==(const DiskExtent&) const = default;
};

struct VolumeEntry {
  Uuid guid;
  std::optional<char> letter;  // upper case
  std::vector<DiskExtent> extents;
};

struct DiskEntry {
  std::uint32_t number = 0;
  std::string portal_address;
  std::uint16_t portal_port = 3260;
  std::string target;
  std::uint8_t lun = 0;
  std::optional<std::string> chap_name;  // with chap_secret, what the initiator proves
  std::optional<std::string> chap_secret;
};

// What a device name names.
struct DeviceName {
  enum class Kind { kVolumeGuid, kVolumeLetter, kPhysicalDrive };
  Kind kind = Kind::kVolumeGuid;
  Uuid guid;
  char letter = 0;            // upper case
  std::uint32_t number = 0;
};

// "\\?\Volume{GUID}" (with or without one trailing backslash), "\\.\X:" and "\\.\PhysicalDriveN"
// (N decimal without leading zeros, below 2^31), without regard to case; nothing for any other
// text.
std::optional<DeviceName> ParseDeviceName(std::string_view name);

class DeviceTables {
 public:
  // Reads both files of `folder` (a missing file is an empty table). Each refused file or entry
  // adds a line to `refused` (optional) naming the file, the line and why; secrets never appear.
  static DeviceTables Load(const std::string& folder, std::vector<std::string>* refused = nullptr);

  const VolumeEntry* FindVolume(const DeviceName& name) const;
  const DiskEntry* FindDisk(std::uint32_t number) const;

  const std::vector<VolumeEntry>& volumes() const { return volumes_; }
  const std::vector<DiskEntry>& disks() const { return disks_; }

 private:
  std::vector<VolumeEntry> volumes_;
  std::vector<DiskEntry> disks_;
};

}  // namespace os
