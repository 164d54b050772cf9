#pragma once

#include <string>

#include "platform/os/error.h"

namespace os {

// An exclusive lock on a lock file, held from Acquire until the object ends, between threads
// and processes alike (flock on a descriptor of its own, so two holders in one process exclude
// each other too). The file is created owner-only when missing and never deleted; a symbolic
// link in its place is refused. One owner.
class LockFile {
 public:
  LockFile() = default;
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Blocks until the lock on `path` is held; the error of the open or the lock otherwise.
  ErrorCode Acquire(const std::string& path);

 private:
  int fd_ = -1;
};

}  // namespace os
