/*
 * Pairs a flag with an event descriptor; Abort sets the flag first, so a waiter woken by the
 * descriptor already finds it set.
 */
#include "platform/iscsi/common/login_abort.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace initiator {

LoginAbort::LoginAbort() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LoginAbort::~LoginAbort() {
  if (fd_ >= 0) close(fd_);
}

void LoginAbort::Abort() {
  aborted_ = true;
  if (fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

}  // namespace initiator
