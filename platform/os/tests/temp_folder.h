#pragma once

// A fresh folder under the system's temporary directory for one test, deleted with everything in
// it when the test ends.

#include <stdlib.h>

#include <string>

#include "platform/os/file_system.h"

namespace os::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/lumivane-os-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace os::testing
