#pragma once

#include <string>

// The kind of a drive letter of the volume table, as the machine's drive-type query reports
// it: a letter whose folder lies on a network file system (NFS, SMB/CIFS, 9P, AFS, a FUSE
// mount of sshfs and the like) is a network drive, any other mapped letter a fixed one, an
// unmapped letter none. Safe from any thread.
namespace os {

enum class DriveKind { kNone, kFixed, kNetwork };

// The kind of `drive` (A to Z, any case).
DriveKind QueryDriveKind(char drive);

// Whether the file system that holds `path` is a network one; false when it cannot be asked.
bool IsOnNetworkFileSystem(const std::string& path);

}  // namespace os
