#include "platform/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/os/share_modes.h"

namespace os {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

ErrorCode SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SetThreadErrorForPath(errno, folder);
  const bool synced = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  const int error = errno;
  close(fd);
  return synced ? kErrorSuccess : SetThreadErrorFromErrno(error);
}

// Deletes the replacement files "<prefix><pid>.XXXXXX.tmp" in `folder` whose process has ended:
// a replacement cut off before its rename left it behind.
void RemoveStaleReplacements(const std::string& folder, const std::string& prefix) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    // "<prefix><pid>.XXXXXX.tmp": the pid of the process that made it.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    const bool digits = dot != 0 && dot != std::string_view::npos &&
                        std::all_of(rest.begin(), rest.begin() + dot, [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || rest.size() != dot + 11 || rest.substr(dot + 7) != ".tmp") continue;
    const pid_t maker = static_cast<pid_t>(std::strtol(std::string(rest.substr(0, dot)).c_str(), nullptr, 10));
    // Only a replacement whose process has ended is stale: a live one may still commit.
    if (maker <= 0 || kill(maker, 0) == 0 || errno != ESRCH) continue;
    const std::string path = Join(folder, std::string(name));
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
  }
  closedir(listing);
}

// The Windows error of a failed rename: a missing source is kErrorFileNotFound (or
// kErrorPathNotFound when its folder is missing too); with the source in place, ENOENT means the
// target's folder is missing.
ErrorCode RenameFailure(int error, const std::string& from) {
  if (error == EXDEV) return SetThreadError(kErrorNotSameDevice);
  struct stat source {};
  if (error == ENOENT && lstat(from.c_str(), &source) == 0) return SetThreadError(kErrorPathNotFound);
  return SetThreadErrorForPath(error, from);
}

// Renames without replacing: kErrorAlreadyExists when `to` exists.
ErrorCode RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return kErrorSuccess;
  }
  if (errno == EEXIST) return SetThreadError(kErrorAlreadyExists);
  if (errno != EINVAL && errno != ENOSYS) return RenameFailure(errno, from);
  // The file system cannot refuse atomically: test, then rename.
  struct stat existing {};
  if (lstat(to.c_str(), &existing) == 0) return SetThreadError(kErrorAlreadyExists);
  if (rename(from.c_str(), to.c_str()) != 0) return RenameFailure(errno, from);
  return kErrorSuccess;
}

// The names in the open folder `fd` but "." and "..": false when it cannot be read.
bool ReadNames(int fd, std::vector<std::string>* names) {
  const int list_fd = dup(fd);
  if (list_fd < 0) return false;
  DIR* dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(dir);
  return true;
}

// Deletes everything inside the open folder `top`, never following a symbolic link, with one
// folder open at a time however deep the tree is (a folder open per level ran out of
// descriptors past about a thousand levels): the walk goes down into a subfolder and back up
// through "..", which must still be the folder it came from. Returns the first failure; `top`
// stays open.
ErrorCode ClearFolder(int top) {
  struct Level {
    std::string name;  // within the folder above
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> names;
    size_t next = 0;
  };
  ErrorCode first = kErrorSuccess;
  const auto note = [&first](ErrorCode error) {
    if (first == kErrorSuccess) first = error;
  };
  int fd = dup(top);
  std::vector<Level> levels(1);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !ReadNames(fd, &levels[0].names)) {
    const ErrorCode error = SetThreadErrorFromErrno(errno);
    if (fd >= 0) close(fd);
    return error;
  }
  levels[0].device = info.st_dev;
  levels[0].inode = info.st_ino;
  for (;;) {
    Level& level = levels.back();
    if (level.next < level.names.size()) {
      const std::string name = level.names[level.next++];
      if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) note(SetThreadErrorFromErrno(errno));
        continue;
      }
      if (!S_ISDIR(info.st_mode)) {
        // Named through the open folder: the path from the top may be longer than a path can be.
        const std::string through = "/proc/self/fd/" + std::to_string(fd) + "/" + name;
        note(share_modes::WithDeleteAllowed(through, [&] {
          return unlinkat(fd, name.c_str(), 0) == 0 ? kErrorSuccess
                                                    : SetThreadErrorFromErrno(errno);
        }));
        continue;
      }
      const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      Level below;
      below.name = name;
      if (child < 0 || fstat(child, &info) != 0 || !ReadNames(child, &below.names)) {
        note(SetThreadErrorFromErrno(errno));
        if (child >= 0) close(child);
        continue;
      }
      below.device = info.st_dev;
      below.inode = info.st_ino;
      close(fd);
      fd = child;
      levels.push_back(std::move(below));
      continue;
    }
    if (levels.size() == 1) break;
    const std::string done = level.name;
    levels.pop_back();
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool same = parent >= 0 && fstat(parent, &info) == 0 &&
                      info.st_dev == levels.back().device && info.st_ino == levels.back().inode;
    close(fd);
    if (!same) {
      // A folder of the walk was moved meanwhile: nothing outside the tree is touched.
      if (parent >= 0) close(parent);
      note(SetThreadError(kErrorPathNotFound));
      return first;
    }
    fd = parent;
    if (unlinkat(fd, done.c_str(), AT_REMOVEDIR) != 0) note(SetThreadErrorFromErrno(errno));
  }
  close(fd);
  return first;
}

char FoldCase(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

ErrorCode ReplacementFile::Begin(const std::string& target, ReplacementAccess access) {
  Discard();
  if (target.empty() || target.back() == '/') return SetThreadError(kErrorInvalidName);
  const std::string prefix = "." + NameOf(target) + ".";
  RemoveStaleReplacements(FolderOf(target), prefix);
  std::string pattern = Join(FolderOf(target), prefix + std::to_string(getpid()) + ".XXXXXX.tmp");
  const int fd = mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd < 0) return SetThreadErrorForPath(errno, pattern);
  close(fd);
  // Shared with everyone: once renamed it is the target, which others may open at once.
  if (ErrorCode error = file_.Open(pattern, kAccessWrite, kShareAll,
                                   FileDisposition::kOpenExisting)) {
    unlink(pattern.c_str());
    return error;
  }
  // mkostemps made it 0600, which the owner-only form keeps. Otherwise the new file must not be
  // more open than the one it replaces (a key file stays private).
  struct stat existing {};
  if (access == ReplacementAccess::kOwnerOnly) {
    fchmod(file_.native_handle(), 0600);
  } else if (stat(target.c_str(), &existing) == 0) {
    fchmod(file_.native_handle(), existing.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file_.native_handle(), 0666 & ~mask);
  }
  target_ = target;
  return kErrorSuccess;
}

ErrorCode ReplacementFile::Write(const void* data, std::size_t size) {
  return file_.IsOpen() ? file_.Write(data, size) : SetThreadError(kErrorInvalidHandle);
}

ErrorCode ReplacementFile::Flush() {
  return file_.IsOpen() ? file_.Flush() : SetThreadError(kErrorInvalidHandle);
}

ErrorCode ReplacementFile::Commit() {
  if (ErrorCode error = Flush()) return error;
  const std::string temporary = file_.path();
  const ErrorCode renamed = share_modes::WithDeleteAllowed(target_, [&] {
    return rename(temporary.c_str(), target_.c_str()) == 0
               ? kErrorSuccess
               : SetThreadErrorForPath(errno, target_);
  });
  if (renamed != kErrorSuccess) return renamed;
  file_.Close();
  return SyncFolder(FolderOf(target_));
}

void ReplacementFile::Discard() {
  if (!file_.IsOpen()) return;
  const std::string temporary = file_.path();
  file_.Close();
  unlink(temporary.c_str());
}

ErrorCode ReplaceFileContent(const std::string& target, std::string_view content,
                             ReplacementAccess access) {
  ReplacementFile replacement;
  if (ErrorCode error = replacement.Begin(target, access)) return error;
  if (ErrorCode error = replacement.Write(content)) return error;
  return replacement.Commit();
}

ErrorCode MovePath(const std::string& from, const std::string& to, unsigned flags) {
  if (from.empty() || to.empty()) return SetThreadError(kErrorInvalidParameter);
  const ErrorCode moved = share_modes::WithDeleteAllowed(from, [&] {
    const auto rename_now = [&]() -> ErrorCode {
      if (!(flags & kMoveReplaceExisting)) return RenameNoReplace(from, to);
      return rename(from.c_str(), to.c_str()) == 0 ? kErrorSuccess : RenameFailure(errno, from);
    };
    return (flags & kMoveReplaceExisting) ? share_modes::WithDeleteAllowed(to, rename_now)
                                          : rename_now();
  });
  if (moved != kErrorSuccess) return SetThreadError(moved);
  if (flags & kMoveWriteThrough) {
    if (ErrorCode error = SyncFolder(FolderOf(to))) return error;
    if (FolderOf(from) != FolderOf(to)) return SyncFolder(FolderOf(from));
  }
  return kErrorSuccess;
}

ErrorCode RemoveFile(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return SetThreadErrorForPath(errno, path);
  if (S_ISDIR(info.st_mode)) return SetThreadError(kErrorAccessDenied);
  return share_modes::WithDeleteAllowed(path, [&] {
    return unlink(path.c_str()) == 0 ? kErrorSuccess : SetThreadErrorForPath(errno, path);
  });
}

ErrorCode RemoveEmptyFolder(const std::string& path) {
  if (rmdir(path.c_str()) == 0) return kErrorSuccess;
  if (errno == ENOTEMPTY || errno == EEXIST) return SetThreadError(kErrorDirNotEmpty);
  if (errno == ENOTDIR) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) return SetThreadError(kErrorDirectory);
  }
  return SetThreadErrorForPath(errno, path);
}

ErrorCode RemoveTree(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return SetThreadErrorForPath(errno, path);
  if (!S_ISDIR(info.st_mode)) return RemoveFile(path);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return SetThreadErrorForPath(errno, path);
  const ErrorCode cleared = ClearFolder(fd);
  close(fd);
  const ErrorCode removed = RemoveEmptyFolder(path);
  const ErrorCode result = cleared != kErrorSuccess ? cleared : removed;
  if (result != kErrorSuccess) SetThreadError(result);
  return result;
}

ErrorCode MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return kErrorSuccess;
  if (errno == EEXIST) return SetThreadError(kErrorAlreadyExists);
  if (errno == ENOENT || errno == ENOTDIR) return SetThreadError(kErrorPathNotFound);
  return SetThreadErrorFromErrno(errno);
}

ErrorCode MakeFolders(const std::string& path) {
  if (path.empty()) return SetThreadError(kErrorInvalidName);
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0777) != 0) {
      struct stat info {};
      if (errno != EEXIST) return SetThreadErrorForPath(errno, prefix);
      if (stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return SetThreadError(end == std::string::npos ? kErrorAlreadyExists : kErrorPathNotFound);
      }
    }
    if (end == std::string::npos) break;
  }
  return kErrorSuccess;
}

ErrorCode RestrictFolderToOwner(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? SetThreadError(kErrorInvalidName) : SetThreadErrorForPath(errno, path);
  const int changed = fchmod(fd, 0700);
  const int change_error = errno;
  close(fd);
  return changed == 0 ? kErrorSuccess : SetThreadErrorFromErrno(change_error);
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  // Iterative match with one backtrack point, the last '*' seen.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      ++n;
      while (n < name.size() && IsContinuationByte(name[n])) ++n;  // one character, not a byte
    } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
      while (n < name.size() && IsContinuationByte(name[n])) n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ErrorCode ListFolder(const std::string& folder, std::string_view pattern,
                     std::vector<DirectoryEntry>* entries) {
  entries->clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return SetThreadError(kErrorPathNotFound);
    if (errno == ENOTDIR) return SetThreadError(kErrorDirectory);
    return SetThreadErrorFromErrno(errno);
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesWildcard(name, pattern)) continue;
    DirectoryEntry found;
    found.name = name;
    const std::string path = Join(folder, name);
    struct stat itself {};
    if (lstat(path.c_str(), &itself) != 0) continue;
    found.regular_file = S_ISREG(itself.st_mode);
    if (QueryFileInfo(path, &found.info) != kErrorSuccess) {
      // A dangling symbolic link: describe the link itself.
      found.info.hidden = name[0] == '.';
      found.info.last_write_time = found.info.creation_time =
          std::chrono::system_clock::time_point(std::chrono::seconds(itself.st_mtime));
    }
    entries->push_back(std::move(found));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
  });
  if (entries->empty()) return SetThreadError(kErrorFileNotFound);
  return kErrorSuccess;
}

ErrorCode QueryDiskSpace(const std::string& path, DiskSpace* space) {
  *space = DiskSpace{};
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return SetThreadErrorForPath(errno, path);
  space->free_to_caller = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  space->total = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
  space->total_free = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
  return kErrorSuccess;
}

}  // namespace os
