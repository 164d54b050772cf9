/*
 * Compares successive CPU readings to find the first quiet period after a busy one, and trims the
 * allocator then.
 */
#include "platform/os/idle_memory_trim.h"

#include <malloc.h>
#include <time.h>

namespace os {

bool IdleMemoryTrim::Note(std::chrono::nanoseconds cpu_time_so_far,
                          std::chrono::nanoseconds since_last_call) {
  const std::chrono::nanoseconds used = cpu_time_so_far - last_cpu_time_;
  const bool first = !has_reading_;
  has_reading_ = true;
  last_cpu_time_ = cpu_time_so_far;
  if (first) return false;
  // Over 10 s, 200 ms of CPU time or more counts as busy.
  if (used * 50 >= since_last_call) {
    busy_since_trim_ = true;
    return false;
  }
  if (!busy_since_trim_) return false;
  // Later quiet calls return false until a busy one sets this again.
  busy_since_trim_ = false;
  TrimFreeMemory();
  return true;
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

bool TrimFreeMemory() { return malloc_trim(0) == 1; }

}  // namespace os
