#include "tests/support/temporary_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/os/file_system.h"

namespace test_support {
namespace {

constexpr char kTemporaryRoot[] = "/tmp/";
constexpr std::string_view kOwnerSuffix = ".owner";

bool TakeWithoutWaiting(int fd) {
  int taken;
  while ((taken = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return taken == 0;
}

// Whether `fd` is still the file at `path`: a sweeper that took a lock before its owner did
// unlinks the file, and the owner then holds a lock on a file nobody sees.
bool StillAt(int fd, const std::string& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the folders "<prefix>-XXXXXX" whose owner file no process holds.
void SweepLeftovers(const std::string& prefix) {
  DIR* root = opendir(kTemporaryRoot);
  if (root == nullptr) return;
  std::vector<std::string> owners;
  const std::string start = prefix + "-";
  while (const dirent* entry = readdir(root)) {
    const std::string_view name = entry->d_name;
    if (name.size() == start.size() + 6 + kOwnerSuffix.size() && name.starts_with(start) &&
        name.ends_with(kOwnerSuffix)) {
      owners.emplace_back(kTemporaryRoot + std::string(name));
    }
  }
  closedir(root);
  for (const std::string& owner : owners) RemoveUnheldFolderOf(owner);
}

}  // namespace

bool RemoveUnheldFolderOf(const std::string& owner) {
  if (!owner.ends_with(kOwnerSuffix)) return false;
  const int fd = open(owner.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool unheld = TakeWithoutWaiting(fd) && StillAt(fd, owner);
  if (unheld) {
    os::RemoveTree(owner.substr(0, owner.size() - kOwnerSuffix.size()));
    unlink(owner.c_str());
  }
  close(fd);
  return unheld;
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  SweepLeftovers(prefix);
  // A few tries: a sweeper may take a new owner file's lock before this object does.
  for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
    std::string pattern = kTemporaryRoot + prefix + "-XXXXXX" + std::string(kOwnerSuffix);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemps(buffer.data(), static_cast<int>(kOwnerSuffix.size()), O_CLOEXEC);
    if (fd < 0) return;
    const std::string owner = buffer.data();
    const std::string folder = owner.substr(0, owner.size() - kOwnerSuffix.size());
    if (!TakeWithoutWaiting(fd) || !StillAt(fd, owner)) {
      close(fd);
      continue;
    }
    if (mkdir(folder.c_str(), 0700) != 0) {
      unlink(owner.c_str());
      close(fd);
      continue;
    }
    owner_ = fd;
    path_ = folder;
  }
}

TemporaryFolder::~TemporaryFolder() {
  if (path_.empty()) return;
  os::RemoveTree(path_);
  unlink((path_ + std::string(kOwnerSuffix)).c_str());
  close(owner_);
}

}  // namespace test_support
