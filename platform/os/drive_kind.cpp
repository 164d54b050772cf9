#include "platform/os/drive_kind.h"

#include <sys/vfs.h>

#include <cstdint>
#include <optional>

#include "platform/os/windows_path.h"

namespace os {

namespace {

// Magic numbers of statfs(2) for the network file systems.
constexpr uint32_t kNetworkMagics[] = {
    0x6969,      // NFS
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x517B,      // SMB
    0x01021997,  // 9P
    0x5346414F,  // AFS
    0x65735546,  // FUSE (sshfs and similar)
    0x73757245,  // Coda
    0x564C,      // NCP
};

}  // namespace

bool IsOnNetworkFileSystem(const std::string& path) {
  struct statfs facts {};
  if (statfs(path.c_str(), &facts) != 0) return false;
  const auto magic = static_cast<uint32_t>(facts.f_type);
  for (uint32_t network : kNetworkMagics) {
    if (magic == network) return true;
  }
  return false;
}

DriveKind QueryDriveKind(char drive) {
  const std::optional<std::string> folder = VolumeTable::HostFolder(drive);
  if (!folder) return DriveKind::kNone;
  return IsOnNetworkFileSystem(*folder) ? DriveKind::kNetwork : DriveKind::kFixed;
}

}  // namespace os
