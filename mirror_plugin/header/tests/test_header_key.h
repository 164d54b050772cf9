// The key of header secrets for a test process: the key is opened once per process, so every
// fixture of the process shares one, in a folder of its own that goes when the process ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "mirror_plugin/header/header_secrets.h"

namespace duplane::testing {

inline void UseTestHeaderKey() {
  struct KeyFolder {
    std::filesystem::path path;
    KeyFolder() {
      char pattern[] = "/tmp/duplane-header-key-XXXXXX";
      if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~KeyFolder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const KeyFolder folder;
  SetHeaderSecretKeyPath((folder.path / "header.key").string());
}

}  // namespace duplane::testing
