#include "platform/cim/framework/time.h"

#include "platform/os/clock.h"

namespace cimple {

void Time::sleep(uint64_t microseconds) {
  uint64_t ms = (microseconds + MSEC - 1) / MSEC;
  // kInfinite would never return: longer pauses are made of shorter ones.
  while (ms >= os::kInfinite) {
    os::Sleep(os::kInfinite - 1);
    ms -= os::kInfinite - 1;
  }
  os::Sleep(static_cast<uint32_t>(ms));
}

uint64_t Time::now() { return os::MonotonicMilliseconds() * MSEC; }

}  // namespace cimple
