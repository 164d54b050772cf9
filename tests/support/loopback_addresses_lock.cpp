/*
 * Shares one exclusive flock among all holders in a process through a weak pointer, so the last
 * shared pointer to go closes the descriptor and lets another process in.
 */
#include "tests/support/loopback_addresses_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace test_support {
namespace {

constexpr char kLockFile[] = "/tmp/lumivane-storage-nodes.lock";

std::mutex& HoldingLock() {
  static std::mutex lock;
  return lock;
}

// The holding in force in this process, while any holder keeps it.
std::weak_ptr<LoopbackAddressesLock>& Current() {
  static std::weak_ptr<LoopbackAddressesLock> current;
  return current;
}

}  // namespace

std::shared_ptr<LoopbackAddressesLock> LoopbackAddressesLock::Hold() {
  std::lock_guard<std::mutex> hold(HoldingLock());
  // flock belongs to the open file, so a second open in this process would wait for the first;
  // later callers must therefore share the existing holding.
  if (std::shared_ptr<LoopbackAddressesLock> held = Current().lock()) return held;
  std::shared_ptr<LoopbackAddressesLock> held(new LoopbackAddressesLock());
  // Close-on-exec keeps a started program from inheriting the descriptor and with it the lock.
  held->fd_ = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (held->fd_ >= 0) {
    while (flock(held->fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  Current() = held;
  return held;
}

LoopbackAddressesLock::~LoopbackAddressesLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace test_support
