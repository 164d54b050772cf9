/*
 * Thins out repeated log lines. The variadic functions pass their arguments to LogThrough, which
 * asks the limiter's Take whether a line is due and only then formats and writes it. The limiter's
 * lock covers just that decision, so threads don't wait on each other's formatting.
 */
#include "mirror_plugin/runtime/refusal_log_limit.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "mirror_plugin/runtime/refusal_limits.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {

bool RefusalLogLimit::Take(uint64_t outcome, uint64_t* left_out) {
  const uint64_t now = os::MonotonicMilliseconds();
  std::lock_guard hold(lock_);
  const uint32_t interval = CurrentRefusalLimits().log_interval_ms;
  // With an interval of 60000, a line written at 1000 holds back the same outcome at 30000; at
  // 61000 the next one is written and reports 1 left out.
  if (written_ && outcome == outcome_ && interval != 0 && now - last_line_ms_ < interval) {
    ++left_out_;
    return false;
  }
  written_ = true;
  outcome_ = outcome;
  last_line_ms_ = now;
  *left_out = left_out_;
  // After a change of outcome, the count just handed over is that of lines with the earlier
  // outcome.
  left_out_ = 0;
  return true;
}

uint64_t RefusalLogLimit::End() {
  std::lock_guard hold(lock_);
  // Enough to let the next line through, whatever outcome and time are still stored.
  written_ = false;
  const uint64_t left_out = left_out_;
  left_out_ = 0;
  return left_out;
}

namespace {

// Formats the line only when it is written: a flood costs a count each.
void LogThrough(RefusalLogLimit& limit, uint64_t outcome, const char* left_out_note,
                const char* format, va_list arguments) {
  uint64_t left_out = 0;
  if (!limit.Take(outcome, &left_out)) return;
  char line[1024];
  // Text beyond 1023 characters is cut.
  std::vsnprintf(line, sizeof line, format, arguments);
  if (left_out == 0) {
    // Passed as an argument, so percent signs in the finished text are not read as a format.
    LogAlways("%s", line);
  } else {
    LogAlways("%s (%" PRIu64 " %s)", line, left_out, left_out_note);
  }
}

}  // namespace

void LogRefusal(RefusalLogLimit& limit, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogThrough(limit, 0, "more refusals like it since its last line were left out of the log", format,
             arguments);
  va_end(arguments);
}

void LogBounded(RefusalLogLimit& limit, uint64_t outcome, const char* left_out_note, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogThrough(limit, outcome, left_out_note, format, arguments);
  va_end(arguments);
}

void LogFailure(RefusalLogLimit& limit, uint64_t outcome, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogThrough(limit, outcome, kFailuresLeftOut, format, arguments);
  va_end(arguments);
}

}  // namespace duplane
