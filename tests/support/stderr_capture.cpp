#include "tests/support/stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace test_support {

StderrCapture::StderrCapture() {
  char path[] = "/tmp/snapwright-stderr-XXXXXX";
  file_ = ::mkstemp(path);
  ::unlink(path);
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

void StderrCapture::Clear() {
  if (::ftruncate(file_, 0) == 0) ::lseek(file_, 0, SEEK_SET);
}

}  // namespace test_support
