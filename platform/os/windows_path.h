#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.h"

// Windows paths that reach the programs (on the wire, in files, in stored settings) are
// turned into host paths through a process-wide volume table that maps drive letters to host
// folders. Whoever hosts the code fills the table (the storage service maps C: to DIR/volumes/C);
// a path on a drive without an entry, or one that would leave its volume, is refused and never
// resolved elsewhere. All functions are safe from any thread.
namespace os {

// The process-wide table of drive letters. Letters are taken without regard to case.
class VolumeTable {
 public:
  // Maps `drive` (A to Z) to the absolute host folder `host_folder`, replacing an earlier entry.
  // kErrorInvalidParameter for another letter or a folder that is not absolute.
  static ErrorCode Map(char drive, std::string_view host_folder);
  static void Unmap(char drive);
  static void Clear();
  // The host folder of `drive`, or nothing when the drive is not mapped.
  static std::optional<std::string> HostFolder(char drive);
};

// The result of turning a Windows path into a host path.
struct HostPath {
  std::string path;         // the host path; empty on failure
  ErrorCode error = 0;      // kErrorSuccess, or why the path was refused
  std::string reason;       // on failure: what was refused, naming the path
  explicit operator bool() const { return error == kErrorSuccess; }
};

// Understands "C:\a\b", "c:/a/b", mixed slashes and the long-path form "\\?\C:\a". "." and
// empty components are dropped and ".." steps back one folder. Refused, with `reason` naming the
// path:
//   kErrorPathNotFound  the drive has no volume;
//   kErrorBadPathname   ".." above the volume's root, a relative or drive-relative path
//                       ("a\b", "C:a", "\a"), a device path ("\\.\X");
//   kErrorBadNetPath    a network path ("\\server\share");
//   kErrorInvalidName   a component with a character Windows forbids in names (< > : " | ? *
//                       or a control character), or an empty path.
HostPath ToHostPath(std::string_view windows_path);

// The Windows form ("C:\a\b", "C:\" for a volume's root) of an absolute host path that lies in a
// mapped volume (the deepest one when volumes nest), or nothing when it lies in none.
std::optional<std::string> ToWindowsPath(std::string_view host_path);

// Whether the folder that holds the host path `host_path` (one ToHostPath gave) lies, with every
// link on its way followed, inside the volume the path names: a link inside a volume may lead
// out of it. True too when the folder does not exist, so that the caller's own operation fails
// and names it.
bool FolderStaysInVolume(const std::string& host_path);

}  // namespace os
