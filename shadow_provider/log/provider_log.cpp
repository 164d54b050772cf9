#include "shadow_provider/log/provider_log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace snapwright {
namespace {

void WriteAll(const char* text, std::size_t length) {
  // One write per line keeps lines of different threads whole; a short write is not retried.
  const ssize_t written = ::write(STDERR_FILENO, text, length);
  (void)written;
}

}  // namespace

ProviderLog::~ProviderLog() { ProviderFree(m_buffer); }

void ProviderLog::Begin() {
  const std::optional<os::CalendarTime> now = os::ToLocalCalendar(os::UtcNow());
  const os::CalendarTime time = now.value_or(os::ToUtcCalendar(os::UtcNow()));
  Printf("%2d/%2d %2d:%02d:%02d %s ", time.month, time.day, time.hour, time.minute, time.second, kLogTag);
}

void ProviderLog::Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintfV(format, arguments);
  va_end(arguments);
}

void ProviderLog::PrintfV(const char* format, va_list arguments) {
  // One byte beyond the line's 4096 holds the NUL behind a full line and its CR LF.
  if (!m_buffer) m_buffer = static_cast<char*>(ProviderAlloc(kLogBufferSize + 1));
  if (!m_buffer) return;
  const int room = kLogTextLimit - m_length;
  const int needed = std::vsnprintf(m_buffer + m_length, static_cast<std::size_t>(room) + 1, format, arguments);
  if (needed >= 0 && needed <= room) {
    m_length += needed;
  } else {
    m_buffer[m_length] = '\0';  // the text is dropped whole
  }
}

void ProviderLog::Flush() {
  if (!m_buffer) return;
  if (m_length > 0 && m_buffer[m_length - 1] != '\n') {
    m_buffer[m_length++] = '\r';
    m_buffer[m_length++] = '\n';
  }
  m_buffer[m_length] = '\0';
  WriteAll(m_buffer, static_cast<std::size_t>(m_length));
  if (static_cast<std::size_t>(m_length) > kLogTimeWidth) {
    DebuggerOutput(std::string_view(m_buffer + kLogTimeWidth, static_cast<std::size_t>(m_length) - kLogTimeWidth));
  }
  m_length = 0;
}

void LogLine(const char* format, ...) {
  ProviderLog line;
  line.Begin();
  va_list arguments;
  va_start(arguments, format);
  line.PrintfV(format, arguments);
  va_end(arguments);
  line.Flush();
}

void TraceEnter(const char* name) { LogLine(">->-> %s", name); }
void TraceLeave(const char* name) { LogLine("<-<-< %s", name); }

void DebuggerOutput(std::string_view text) {
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  WriteAll(line.data(), line.size());
}

void* ProviderAlloc(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block) {
    // The bug-check line cannot come from the heap it failed to get, so it is written as is.
    char line[96];
    const int length = std::snprintf(line, sizeof line, "*BUG CHECK* %s:%d: '%s' failed\r\n", "common", 66, "buffer");
    WriteAll(line, static_cast<std::size_t>(length));
  }
  return block;
}

void ProviderFree(void* block) { std::free(block); }

}  // namespace snapwright
