/*
 * Holds an exclusive flock through a descriptor opened for this object, so the lock lasts until
 * the destructor closes it.
 */
#include "platform/os/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace os {

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

ErrorCode LockFile::Acquire(const std::string& path) {
  if (fd_ >= 0) return SetThreadError(kErrorAlreadyInitialized);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return SetThreadErrorFromErrno(errno);
  // A signal can interrupt the wait, which then starts again.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return SetThreadErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

}  // namespace os
