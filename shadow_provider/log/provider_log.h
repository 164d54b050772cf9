// The shadow-copy provider's running log. Every line starts with the local date and time (15
// characters: "%2d/%2d %2d:%02d:%02d" and a blank) and the tag "prov:", and goes whole, in one
// write, to standard error; the line from its tag on also goes to the debugger output. A line
// is built on the stack by one log statement, so any thread may log; lines are diagnostics that
// nothing reads back, and write errors are ignored.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

namespace snapwright {

inline constexpr std::size_t kLogBufferSize = 4096;
// Characters a line may hold before its line end.
inline constexpr int kLogTextLimit = 4094;
inline constexpr const char* kLogTag = "prov:";
// Characters of the date and time ahead of the tag.
inline constexpr std::size_t kLogTimeWidth = 15;

// One line under construction. Its buffer comes from ProviderAlloc at the first append; a line
// that never got one (nothing appended, or no memory) writes nothing.
class ProviderLog {
 public:
  ProviderLog() = default;
  ~ProviderLog();
  ProviderLog(const ProviderLog&) = delete;
  ProviderLog& operator=(const ProviderLog&) = delete;

  // Appends the date and time of the current clock in local time, and the tag.
  void Begin();
  // Appends formatted text; a text that does not fit in what is left of the line is dropped
  // whole.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintfV(const char* format, va_list arguments);
  // Ends the line with CR LF unless it is empty or ends with a line feed, and writes it.
  void Flush();

 private:
  char* m_buffer = nullptr;
  int m_length = 0;
};

// One prefixed line: ProviderLog's Begin, Printf and Flush.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lines ">->-> NAME" and "<-<-< NAME" around a call.
void TraceEnter(const char* name);
void TraceLeave(const char* name);

// TraceEnter at construction and TraceLeave at destruction, so the leave line is written on
// every path out of a scope.
class ScopedTrace {
 public:
  explicit ScopedTrace(const char* name) : name_(name) { TraceEnter(name_); }
  ~ScopedTrace() { TraceLeave(name_); }
  ScopedTrace(const ScopedTrace&) = delete;
  ScopedTrace& operator=(const ScopedTrace&) = delete;

 private:
  const char* name_;
};

// The debugger output channel: standard error, one write, with a line end added when the text
// has none.
void DebuggerOutput(std::string_view text);

// The module's heap. ProviderAlloc returns null when no memory can be had, after logging the
// line "*BUG CHECK* common:66: 'buffer' failed"; the caller reports E_OUTOFMEMORY (the host
// process is never ended for it). ProviderFree takes null.
void* ProviderAlloc(std::size_t bytes);
void ProviderFree(void* block);

}  // namespace snapwright
