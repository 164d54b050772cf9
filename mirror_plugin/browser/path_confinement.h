// Where a request path really lies: the host path it names with the links of its folders
// resolved, held against the real location of its image folder's root, so that no link inside
// an image folder leads a request outside it. Every handler that touches a file named by a
// request resolves it here first. Reads the file system; safe from any thread.
#pragma once

#include <string>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/browser/path_resolution.h"

namespace duplane {

// A request path resolved against the image folders and the file system.
struct ConfinedPath : ResolvedPath {
  std::string host;  // the host path, its folders' links resolved (a link it names itself is
                     // not followed); empty for the folder of all drives named alone
  std::string root;  // the real location of the folder's root (of the drive for all drives)
};

// What the caller does with a link that the path names: follows it (opens, lists, creates
// through it), or acts on the link itself (deletes it).
enum class NamedLink { kFollowed, kItself };

// The image folder that `request_path` lies in, as Browser_ParsePath finds it, when its real
// location lies inside that folder's root, and so does the target of a link it names that the
// caller follows; null otherwise, like a path in no folder (refusals write "Incorrect path
// supplied: '%s'!" on the trace log).
const ImageFolder* Browser_ResolvePath(const std::string& request_path,
                                       const ImageFolderTable& table, ConfinedPath* resolved,
                                       NamedLink link = NamedLink::kFollowed);

// The folder that holds the last part of a resolved path, held open: opened from the image
// folder's root one folder at a time, never through a link, so that a folder of the path that
// is replaced by a link after the path was resolved leads nowhere else. `path()` names the last
// part through the open folder, for the calls that act on it.
class HeldParent {
 public:
  HeldParent() = default;
  ~HeldParent();
  HeldParent(const HeldParent&) = delete;
  HeldParent& operator=(const HeldParent&) = delete;

  // False for the root itself, or when a part between the root and the last one is no folder
  // (now) or cannot be opened.
  bool Open(const ConfinedPath& resolved);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// What a resolved path names, held open for a handler that reads it: reached through its held
// parent (or the root itself), its last part followed when it is a link, and held against the
// root once open, so that a folder or link swapped in after the path was resolved shows
// nothing outside. `path()` names it through the open descriptor.
class HeldTarget {
 public:
  HeldTarget() = default;
  ~HeldTarget();
  HeldTarget(const HeldTarget&) = delete;
  HeldTarget& operator=(const HeldTarget&) = delete;

  // False with errno: ENOTDIR when a folder above it is missing or no folder (now), ENOENT
  // when it does not exist, EACCES when it now lies outside the root, or the open's error.
  bool Open(const ConfinedPath& resolved);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The real location of an absolute host path that need not exist: the deepest part of it that
// exists with its links resolved, followed by the rest. Empty when no part of it resolves.
std::string RealLocationOf(const std::string& host_path);

// True when `path` is `root` or lies below it (both real locations).
bool IsWithin(const std::string& path, const std::string& root);

}  // namespace duplane
