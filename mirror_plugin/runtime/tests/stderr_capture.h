// Captures what the process writes to its standard-error descriptor for the scope, through a
// temporary file put in its place; Text() reads it back. One at a time, on the test's thread.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace duplane::testing {

class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Text() const {
    std::string text;
    char buffer[4096];
    const off_t size = ::lseek(::fileno(file_), 0, SEEK_END);
    for (off_t at = 0; at < size;) {
      const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

}  // namespace duplane::testing
