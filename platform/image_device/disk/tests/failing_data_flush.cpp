#include "platform/image_device/disk/tests/failing_data_flush.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace image_device {
namespace {

std::atomic<int> failures_to_report{0};

}  // namespace

void FailNextDataFlushes(int count) { failures_to_report.store(count); }

}  // namespace image_device

extern "C" int fdatasync(int fd) {
  using Call = int (*)(int);
  static const Call system_call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fdatasync"));
  const int result = system_call(fd);
  int left = image_device::failures_to_report.load();
  while (left > 0) {
    if (image_device::failures_to_report.compare_exchange_weak(left, left - 1)) {
      errno = EIO;
      return -1;
    }
  }
  return result;
}
