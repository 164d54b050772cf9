// A folder of its own under the system's temporary folder for one test, removed with
// everything in it when the object goes. One owner.
//
// A test killed before its objects go (a time-out, kill -9) cannot remove its folders, so each
// folder has an owner file beside it, "/tmp/<prefix>-XXXXXX.owner", locked (flock) by the object
// for the folder's whole life; the lock ends with the process however it ends. Making a folder
// first removes the folders of the same prefix whose owner file nobody holds, taking each such
// lock without waiting, so nothing queues and a living owner's folder is never touched.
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
  int owner_ = -1;  // the owner file, locked while the folder exists
};

// Removes the folder of the owner file `owner` ("<folder>.owner") and the file itself when no
// process holds the file's lock; true when it did. Never waits.
bool RemoveUnheldFolderOf(const std::string& owner);

}  // namespace test_support
