#include "platform/os/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace os::share_modes {
namespace {

// Marker bytes start here: far beyond any real data, so ordinary byte-range locks never meet them.
constexpr off_t kMarkerBase = 0x7FFFFFFF00000000LL;
constexpr off_t kAccessMarker = kMarkerBase;      // + bit index: an open has this access
constexpr off_t kDenyMarker = kMarkerBase + 3;    // + bit index: an open refuses this share
constexpr unsigned kBits[] = {kRead, kWrite, kDelete};

struct OpenRecord {
  dev_t device;
  ino_t inode;
  unsigned access;
  unsigned share;
};

std::recursive_mutex g_mutex;  // recursive: a move checks its source and its target
std::map<std::uint64_t, OpenRecord> g_opens;
std::uint64_t g_next_ticket = 1;

int BitIndex(unsigned bit) { return bit == kRead ? 0 : bit == kWrite ? 1 : 2; }

bool Conflicts(unsigned access_a, unsigned share_a, unsigned access_b, unsigned share_b) {
  return (access_a & ~share_b & 7) != 0 || (access_b & ~share_a & 7) != 0;
}

struct flock MarkerRange(short type, off_t offset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = 1;
  return range;
}

// True when another open file description holds a lock on the marker byte at `offset`.
bool MarkerTaken(int fd, off_t offset) {
  struct flock probe = MarkerRange(F_WRLCK, offset);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

void TakeMarker(int fd, off_t offset) {
  struct flock hold = MarkerRange(F_RDLCK, offset);
  // A file system without locks still gets the in-process check; nothing else to do.
  (void)fcntl(fd, F_OFD_SETLK, &hold);
}

bool LockGate(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Within the gate: would an open with `access` and `share` conflict with another process's?
bool CrossProcessConflict(int lock_fd, unsigned access, unsigned share) {
  for (unsigned bit : kBits) {
    if ((access & bit) && MarkerTaken(lock_fd, kDenyMarker + BitIndex(bit))) return true;
    if (!(share & bit) && MarkerTaken(lock_fd, kAccessMarker + BitIndex(bit))) return true;
  }
  return false;
}

bool InProcessConflict(const struct stat& info, unsigned access, unsigned share) {
  for (const auto& [ticket, open] : g_opens) {
    if (open.device == info.st_dev && open.inode == info.st_ino &&
        Conflicts(open.access, open.share, access, share)) {
      return true;
    }
  }
  return false;
}

}  // namespace

ErrorCode Acquire(int fd, int lock_fd, unsigned access, unsigned share, std::uint64_t* ticket) {
  *ticket = 0;
  access &= 7;
  if (access == 0) return kErrorSuccess;
  struct stat info {};
  if (fstat(fd, &info) != 0) return SetThreadErrorFromErrno(errno);

  std::lock_guard lock(g_mutex);
  if (InProcessConflict(info, access, share)) {
    return SetThreadError(kErrorSharingViolation);
  }
  if (lock_fd >= 0 && LockGate(lock_fd)) {
    const bool conflict = CrossProcessConflict(lock_fd, access, share);
    if (!conflict) {
      for (unsigned bit : kBits) {
        if (access & bit) TakeMarker(lock_fd, kAccessMarker + BitIndex(bit));
        if (!(share & bit)) TakeMarker(lock_fd, kDenyMarker + BitIndex(bit));
      }
    }
    flock(lock_fd, LOCK_UN);
    if (conflict) return SetThreadError(kErrorSharingViolation);
  }
  *ticket = g_next_ticket++;
  g_opens[*ticket] = OpenRecord{info.st_dev, info.st_ino, access, share};
  return kErrorSuccess;
}

void Release(std::uint64_t ticket) {
  if (ticket == 0) return;
  std::lock_guard lock(g_mutex);
  g_opens.erase(ticket);
}

ErrorCode WithDeleteAllowed(const std::string& path, const std::function<ErrorCode()>& action) {
  struct stat link_info {};
  if (lstat(path.c_str(), &link_info) != 0 || !S_ISREG(link_info.st_mode)) return action();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) close(fd);
    // Unreadable: the open table of this process can still be asked.
    std::lock_guard lock(g_mutex);
    if (InProcessConflict(link_info, kDelete, 7)) return SetThreadError(kErrorSharingViolation);
    return action();
  }
  std::lock_guard lock(g_mutex);
  ErrorCode result;
  if (InProcessConflict(info, kDelete, 7)) {
    result = kErrorSharingViolation;
  } else if (LockGate(fd)) {
    result = MarkerTaken(fd, kDenyMarker + BitIndex(kDelete)) ? kErrorSharingViolation : action();
    flock(fd, LOCK_UN);
  } else {
    result = action();
  }
  close(fd);
  if (result == kErrorSharingViolation) SetThreadError(result);
  return result;
}

}  // namespace os::share_modes
