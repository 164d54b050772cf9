#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <vector>

#include "platform/os/file_system.h"

namespace test_support {

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TemporaryFolder::~TemporaryFolder() {
  if (!path_.empty()) os::RemoveTree(path_);
}

}  // namespace test_support
