#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "provider_config/tests/read_file.h"

namespace provider_config_test {

// Standard error goes to a file while the object lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& path) : path_(path), saved_(dup(STDERR_FILENO)) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStandardError() { Restore(); }
  // Everything written so far, standard error given back.
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_;
};

}  // namespace provider_config_test
