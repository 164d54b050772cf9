/*
 * Formats trace statements into stack buffers and passes them straight to write, without stdio
 * buffering. LvTrace checks the statement's level against one process-wide atomic, then writes
 * prefix and message in turn; LvLogPrefix and LvLogPrint called directly skip that check. No lock
 * is taken, and the level is the only state the threads share here.
 */
#include "mirror_plugin/runtime/trace_log.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"

namespace duplane {
namespace {

constexpr size_t kTraceBufferSize = 2048;

// Relaxed access is enough because the level guards no other data.
std::atomic<int32_t> g_TraceLogLevel{kTraceDetailLevel};

void WriteStandardError(const char* bytes, size_t count) {
  // The trace log ignores what the write reports.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, bytes, count);
}

void PrintV(const char* format, va_list arguments) {
  char buffer[kTraceBufferSize];
  const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  if (written < 0) return;
  // A cut message keeps its first kTraceBufferSize - 1 characters.
  const bool fits = static_cast<size_t>(written) < sizeof buffer;
  size_t length = fits ? static_cast<size_t>(written) : sizeof buffer - 1;
  // The extra character needs a free place, hence the bound on length. "a\n" grows from 2 to 3
  // bytes; the line feed lands on the terminator, which is harmless because the write goes by
  // length.
  if (fits && length > 1 && length < sizeof buffer - 1 && buffer[length - 1] == '\n' &&
      buffer[length - 2] != '\r') {
    buffer[length - 1] = '\r';
    buffer[length++] = '\n';
  }
  WriteStandardError(buffer, length);
}

}  // namespace

int32_t TraceLogLevel() { return g_TraceLogLevel.load(std::memory_order_relaxed); }

void SetTraceLogLevel(int32_t level) { g_TraceLogLevel.store(level, std::memory_order_relaxed); }

void LvLogPrefix(const char* marker, const char* function) {
  // Falls back to UTC when the local conversion gives no value.
  const os::CalendarTime local =
      os::ToLocalCalendar(os::UtcNow()).value_or(os::ToUtcCalendar(os::UtcNow()));
  char buffer[kTraceBufferSize];
  const int written = std::snprintf(
      buffer, sizeof buffer, "%u/%u %u:%02u:%02u.%03u %x %s%s: ", unsigned(local.month),
      unsigned(local.day), unsigned(local.hour), unsigned(local.minute), unsigned(local.second),
      unsigned(local.milliseconds), os::CurrentThreadId(), marker, function);
  if (written < 0) return;
  WriteStandardError(buffer, static_cast<size_t>(written) < sizeof buffer
                                 ? static_cast<size_t>(written)
                                 : sizeof buffer - 1);
}

void LvLogPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintV(format, arguments);
  va_end(arguments);
}

void LvTrace(int32_t level, const char* marker, const char* function, const char* format, ...) {
  // Returns before the clock is read or anything is formatted, which keeps a suppressed statement
  // cheap.
  if (TraceLogLevel() < level) return;
  LvLogPrefix(marker, function);
  va_list arguments;
  va_start(arguments, format);
  PrintV(format, arguments);
  va_end(arguments);
}

}  // namespace duplane
