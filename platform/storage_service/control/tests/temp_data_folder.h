#pragma once

// A fresh data folder under the system's temporary directory for one test, removed with its
// content when the test ends.

#include <stdlib.h>

#include <string>

#include "platform/os/file_system.h"

namespace storage_service::control {

class TempDataFolder {
 public:
  TempDataFolder() {
    std::string pattern = "/tmp/lumivane-control-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDataFolder() {
    if (!path_.empty()) os::RemoveTree(path_);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace storage_service::control
