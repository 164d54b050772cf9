/*
 * Turns a request path into a real host path and root, then opens it so that later changes to the
 * folders cannot move it outside. Browser_ResolvePath checks names at one moment and fills a
 * ConfinedPath. HeldParent and HeldTarget take that result and check again while opening, because
 * a folder may be swapped for a link in between. Callers should act through the held `path()`,
 * which goes by descriptor and is good only while the holder lives.
 */
#include "mirror_plugin/browser/path_confinement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

// Empty stands for every failure, a missing part included, so callers test for emptiness and never
// see errno.
std::string RealPathOf(const std::string& host_path) {
  char real[PATH_MAX];
  return realpath(host_path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// The host root that the folder's paths must stay in: its directory, or for the folder of all
// drives the volume of the drive the path names.
std::string FolderRoot(const ImageFolder& folder, const std::string& full) {
  if (folder.path != "*") {
    const os::HostPath host = os::ToHostPath(folder.path);
    return host ? RealPathOf(host.path) : std::string();
  }
  const auto volume = os::VolumeTable::HostFolder(full.empty() ? '\0' : full[0]);
  return volume ? RealPathOf(*volume) : std::string();
}

bool IsLink(const std::string& host_path) {
  struct stat info;
  return lstat(host_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

HeldParent::~HeldParent() {
  if (fd_ >= 0) close(fd_);
}

// Walks from the root to the last slash: for root "/r" and host "/r/a/b.img" it opens "/r", then
// "a", and leaves "b.img" unopened.
bool HeldParent::Open(const ConfinedPath& resolved) {
  const std::string& host = resolved.host;
  const std::string& root = resolved.root;
  if (root.empty() || host == root || !IsWithin(host, root)) return false;
  const size_t last = host.find_last_of('/');
  const size_t first = root == "/" ? 1 : root.size() + 1;
  int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t start = first; fd >= 0 && start < last;) {
    const size_t end = std::min(host.find('/', start), last);
    if (end > start) {
      // O_NOFOLLOW makes a link fail here, since O_DIRECTORY is set too; `fd` then becomes -1,
      // which ends the loop with nothing left open.
      const int next = openat(fd, host.substr(start, end - start).c_str(),
                              O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    start = end + 1;
  }
  if (fd < 0) return false;
  // The earlier descriptor is given up only after success, so a failed Open leaves the previous
  // path usable.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  path_ = "/proc/self/fd/" + std::to_string(fd) + host.substr(last);
  return true;
}

HeldTarget::~HeldTarget() {
  if (fd_ >= 0) close(fd_);
}

bool HeldTarget::Open(const ConfinedPath& resolved) {
  int fd = -1;
  if (!resolved.root.empty() && resolved.host == resolved.root) {
    fd = open(resolved.root.c_str(), O_PATH | O_CLOEXEC);
  } else {
    HeldParent parent;
    if (!parent.Open(resolved)) {
      // The parent can refuse without any system call, so errno is set here rather than left
      // stale.
      errno = ENOTDIR;
      return false;
    }
    // Without O_NOFOLLOW a link in the last part is followed, so the location has to be checked
    // after the open. O_PATH does not wait on a FIFO.
    fd = open(parent.path().c_str(), O_PATH | O_CLOEXEC);
  }
  if (fd < 0) return false;
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  if (!IsWithin(RealPathOf(held), resolved.root)) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = EACCES;
    return false;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  path_ = held;
  return true;
}

bool IsWithin(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  // The slash test keeps "/r/images2" out of "/r/images".
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string RealLocationOf(const std::string& host_path) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path[0] != '/') return {};
  // The name itself is not followed: the parts above it are, from the deepest that exists.
  const size_t last = path.find_last_of('/');
  std::string existing = last == 0 ? "/" : path.substr(0, last);
  std::string rest = path.substr(last + 1);
  // Each round moves one missing name from `existing` to `rest`: with "/r/new" absent,
  // "/r/new/x.img" goes from "/r/new" and "x.img" to "/r" and "new/x.img".
  for (;;) {
    const std::string real = RealPathOf(existing);
    if (!real.empty()) {
      if (rest.empty()) return real;
      return real == "/" ? "/" + rest : real + "/" + rest;
    }
    if (existing == "/") return {};
    const size_t cut = existing.find_last_of('/');
    rest = existing.substr(cut + 1) + (rest.empty() ? "" : "/" + rest);
    existing = cut == 0 ? "/" : existing.substr(0, cut);
  }
}

const ImageFolder* Browser_ResolvePath(const std::string& request_path,
                                       const ImageFolderTable& table, ConfinedPath* resolved,
                                       NamedLink link) {
  ConfinedPath path;
  const ImageFolder* folder = Browser_ParsePath(request_path, table, &path);
  if (folder == nullptr) return nullptr;
  // For "*", host and root stay empty, which HeldParent and HeldTarget refuse to open.
  const bool drives = path.full == "*";
  if (!drives) {
    const os::HostPath host = os::ToHostPath(path.full);
    path.root = FolderRoot(*folder, path.full);
    path.host = host ? RealLocationOf(host.path) : std::string();
    const bool inside = !path.root.empty() && !path.host.empty() && IsWithin(path.host, path.root);
    // A link the path names must lead inside too, and lead somewhere, when it is followed.
    const bool followed = link == NamedLink::kFollowed && IsLink(path.host);
    // A dangling link resolves to an empty path, which lies within no root, so it is refused as
    // well.
    if (!inside || (followed && !IsWithin(RealPathOf(path.host), path.root))) {
      LvTrace(kTraceErrorLevel, kTraceLvError, "Browser_ParsePath",
              "Incorrect path supplied: '%s'!\n", request_path.c_str());
      return nullptr;
    }
  }
  if (resolved != nullptr) *resolved = std::move(path);
  return folder;
}

}  // namespace duplane
