/*
 * Defines fdatasync and pwritev2 in the test program, ahead of the C library's, so that tests can
 * make chosen flushes and durable writes report EIO or run a step just before a durable write.
 * Both pass the call on first, so data can reach the disk although failure is reported.
 */
#include "platform/image_device/disk/tests/failing_data_flush.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace image_device {
namespace {

std::atomic<int> flush_failures_to_report{0};
std::atomic<int> durable_write_failures_to_report{0};
std::mutex step_lock;
std::function<void()> step_before_durable_write;  // guarded by step_lock

// Whether this call is to report a failure, one of those `left` asked for.
bool TakeFailure(std::atomic<int>& left) {
  // A failed exchange reloads now, so concurrent callers each take one failure and the count stays
  // at zero or above.
  int now = left.load();
  while (now > 0) {
    if (left.compare_exchange_weak(now, now - 1)) return true;
  }
  return false;
}

void RunStepBeforeDurableWrite() {
  std::function<void()> step;
  {
    std::lock_guard<std::mutex> hold(step_lock);
    // Taken out under the lock but run after it is released, so a step may register another or
    // write durably itself without deadlock.
    step = std::exchange(step_before_durable_write, nullptr);
  }
  if (step) step();
}

}  // namespace

void FailNextDataFlushes(int count) { flush_failures_to_report.store(count); }

void FailNextDurableWrites(int count) { durable_write_failures_to_report.store(count); }

void BeforeNextDurableWrite(std::function<void()> step) {
  std::lock_guard<std::mutex> hold(step_lock);
  step_before_durable_write = std::move(step);
}

}  // namespace image_device

extern "C" int fdatasync(int fd) {
  using Call = int (*)(int);
  static const Call system_call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fdatasync"));
  const int result = system_call(fd);
  if (image_device::TakeFailure(image_device::flush_failures_to_report)) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t pwritev2(int fd, const iovec* pieces, int count, off_t offset, int flags) {
  using Call = ssize_t (*)(int, const iovec*, int, off_t, int);
  static const Call system_call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "pwritev2"));
  const bool durable = (flags & RWF_DSYNC) != 0;
  // Plain writes neither run the step nor use up a failure.
  if (durable) image_device::RunStepBeforeDurableWrite();
  const ssize_t result = system_call(fd, pieces, count, offset, flags);
  if (durable && image_device::TakeFailure(image_device::durable_write_failures_to_report)) {
    errno = EIO;
    return -1;
  }
  return result;
}
