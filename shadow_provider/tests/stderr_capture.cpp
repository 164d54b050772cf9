/*
 * Points descriptor 2 at an already unlinked temporary file and searches the captured text for
 * whole log lines. The constructor keeps a duplicate of the old descriptor, which the destructor
 * puts back. Both descriptors of the file share one write position, so Text reads by offset and
 * leaves it alone.
 */
#include "shadow_provider/tests/stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace snapwright_test {

StderrCapture::StderrCapture() {
  char path[] = "/tmp/snapwright-stderr-XXXXXX";
  file_ = ::mkstemp(path);
  ::unlink(path);
  // Text buffered earlier must reach the old destination before the switch.
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  ::dup2(file_, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  ::close(file_);
}

std::string StderrCapture::Text() const {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(file_, chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

int CountLogLines(const std::string& output, const std::string& text) {
  const std::string line = "prov: " + text + (text.ends_with('\n') ? "" : "\r\n");
  static const std::regex kTime(R"([ 1]\d/[ 1-3]\d [ 12]\d:[0-5]\d:[0-5]\d )");
  int count = 0;
  for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    // The stamp takes the 15 characters before "prov: ", so a match at 15 starts the output; a
    // later one needs a newline before its stamp.
    if (at < 15 || (at > 15 && output[at - 16] != '\n')) continue;
    if (std::regex_match(output.substr(at - 15, 15), kTime)) ++count;
  }
  return count;
}

bool HasLogLine(const std::string& output, const std::string& text) { return CountLogLines(output, text) > 0; }

void StderrCapture::Clear() {
  // Without the seek, the next write would leave a gap of zero bytes.
  if (::ftruncate(file_, 0) == 0) ::lseek(file_, 0, SEEK_SET);
}

}  // namespace snapwright_test
