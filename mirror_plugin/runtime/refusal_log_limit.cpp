#include "mirror_plugin/runtime/refusal_log_limit.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "mirror_plugin/runtime/refusal_limits.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {

bool RefusalLogLimit::Take(uint64_t* left_out) {
  const uint64_t now = os::MonotonicMilliseconds();
  std::lock_guard hold(lock_);
  const uint32_t interval = CurrentRefusalLimits().log_interval_ms;
  if (written_ && interval != 0 && now - last_line_ms_ < interval) {
    ++left_out_;
    return false;
  }
  written_ = true;
  last_line_ms_ = now;
  *left_out = left_out_;
  left_out_ = 0;
  return true;
}

void LogRefusal(RefusalLogLimit& limit, const char* format, ...) {
  uint64_t left_out = 0;
  if (!limit.Take(&left_out)) return;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (left_out == 0) {
    LogAlways("%s", line);
  } else {
    LogAlways("%s (%" PRIu64 " more refusals like it since its last line were left out of the log)",
              line, left_out);
  }
}

}  // namespace duplane
