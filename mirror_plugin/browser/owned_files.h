// The files the browser never deletes because a device owns them: an image's snapshots (the
// hidden folder ".<image>.snapshots" with its list and files, which go only with their image)
// and the files an open device uses. Clients name files as Windows does, without regard to case
// and with trailing dots and spaces dropped, while the host's names are exact: so paths are
// compared folded, and a spelling that names no file on this host is refused all the same.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace duplane {

// The host path with each of its names lowercased and its trailing dots and spaces dropped.
std::string FoldedPath(std::string_view host_path);

// Whether a folder of `host_path` below `root`, or its last name, is an image's snapshot
// folder, in any spelling.
bool IsInSnapshotFolder(std::string_view host_path, std::string_view root);

// Whether `target` names the file `used`, a folder that holds it, or a file in the snapshot
// folder of `used`, in any spelling (both absolute host paths, their links resolved).
bool NamesOwnedFile(std::string_view target, std::string_view used);

}  // namespace duplane
