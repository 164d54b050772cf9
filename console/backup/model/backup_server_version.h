#pragma once

#include <cstdint>
#include <string>

#include "console/backup/client/wire_bytes.h"

// The backup server's version record (OSQ_BACKUP_SERVER_VERSION, 88 bytes): the transport
// library's version at 0 (major, minor, revision bytes) with its build at 4, the interface
// version at 8 with its build at 12, and 72 further bytes kept as they came. A plain value.
struct BackupServerVersionInfo : backup_wire::Record<88> {
  static constexpr std::size_t kInterfaceVersionOffset = 8;
  static constexpr std::size_t kInterfaceBuildOffset = 12;
  // The interface version this console speaks: 2.3.1, build 2227.
  static constexpr uint8_t kAcceptedMajor = 2;
  static constexpr uint8_t kAcceptedMinor = 3;
  static constexpr uint8_t kAcceptedRevision = 1;
  static constexpr uint32_t kAcceptedBuild = 2227;

  // The four bytes at 8 are 2, 3, 1, 0 and the build at 12 is 2227.
  bool IsAccepted() const;
  // "Error: version mismatch!" with the accepted version and the record's, as the command's
  // failure text.
  std::string GetMismatchText() const;
};
