// Standard error of the test process caught in a file while a capture lives, so a test reads
// the provider's log lines as they were written. One at a time; not thread-safe.
#pragma once

#include <string>

namespace snapwright_test {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written since the capture began (or since the last Clear).
  std::string Text() const;
  void Clear();

 private:
  int saved_ = -1;
  int file_ = -1;
};

// True when `output` holds the log line `text` whole: at the start of a line, the 15 characters
// of the date and time, "prov: " and `text` (give its line end when it has one; else the log's
// CR LF is expected).
bool HasLogLine(const std::string& output, const std::string& text);

// The number of such lines.
int CountLogLines(const std::string& output, const std::string& text);

}  // namespace snapwright_test
