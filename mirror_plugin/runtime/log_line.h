// One line of the service log under construction: the prefix, the formatted message and an
// optional hex dump, handed whole to the logger object that the storage service gave the module.
// A line belongs to the one statement that created it and needs no lock; the logger accepts
// lines from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ssc {
class LoggerObject;
}

namespace duplane {

// The service's logger object, null until initialisation hands one over; it stays set after the
// module is shut down (the service owns it for the life of the process).
ssc::LoggerObject* ServiceLogger();
void SetServiceLogger(ssc::LoggerObject* logger);

class LogLine {
 public:
  // Room for the text; formatted output may fill the first kFormatLimit bytes (with the
  // terminating zero), the rest is room for the line end.
  static constexpr int32_t kTextSize = 2028;
  static constexpr int32_t kFormatLimit = 2022;

  // A new empty line bound to the current service logger, or null when no memory is left (the
  // statement is then dropped).
  static std::unique_ptr<LogLine> Create();

  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  // Empties the line and writes the prefix: local "month/day hour:mm:ss.mmm", the thread id in
  // hex and the logger's text for `category`.
  void Begin(int category);

  // Appends printf-formatted text. An entry that does not fit behind the text so far flushes
  // that text as a line of its own first; one that does not fit an empty line is written cut
  // and followed by an "<overflow>" marker line.
  LogLine& Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  LogLine& PrintfV(const char* format, va_list arguments);

  // Appends a line break and rows of 16 bytes: offset, hex digits and the printable bytes.
  LogLine& HexDump(const void* data, size_t count);

  // Ends the line with CR LF unless it ends in a line feed or is full, cuts the logger's secret
  // texts out and hands it to the logger. Returns the logger's result, or 0 for an empty line
  // (the logger is then not called).
  int Flush();

  // Removes every occurrence of each of the `count` texts from the line; nothing for a null
  // array or an empty text.
  void CutStrings(const char* const* texts, uint32_t count);

  const char* text() const { return text_; }
  int32_t position() const { return position_; }

 private:
  LogLine();
  void Clear();
  void AppendByte(char c);

  ssc::LoggerObject* logger_;
  int32_t position_ = 0;
  char text_[kTextSize];
};

static_assert(sizeof(LogLine) == 2040);

}  // namespace duplane
