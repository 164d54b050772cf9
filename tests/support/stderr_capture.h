// Standard error of the test process (its descriptor 2, so also what other threads and loaded
// modules write) caught in a temporary file while a capture lives; Text() reads it back. One at
// a time, made and ended on the test's thread.
#pragma once

#include <string>

namespace test_support {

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

}  // namespace test_support
