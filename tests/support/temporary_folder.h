// A folder of its own under the system's temporary folder for one test, removed with
// everything in it when the object goes. One owner.
#pragma once

#include <string>

namespace test_support {

class TemporaryFolder {
 public:
  // `prefix` names the folder ("/tmp/<prefix>-XXXXXX"); path() is "" when it could not be made.
  explicit TemporaryFolder(const std::string& prefix = "lumivane-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace test_support
