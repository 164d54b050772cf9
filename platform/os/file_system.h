#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/file.h"

// Whole-file and folder operations with Windows results. Paths are host paths (see
// windows_path.h). Every function is safe from any thread; every failure returns the Windows
// error and stores it as the thread's last error. A file that is open without delete sharing
// (os::File, here or in another process) cannot be deleted, moved or replaced:
// kErrorSharingViolation.
namespace os {

// Replaces a file atomically: the new content is written to a hidden temporary file beside the
// target (".<name>.<pid>.XXXXXX.tmp"), flushed to the disk, renamed over the target and the
// folder flushed. A crash before the rename leaves the old file intact; a crash after it leaves
// the new one; readers never see a partial target. The temporary files that replacements of the
// target in processes that have ended left behind are deleted when the next one begins. The temporary file takes the permissions of the
// target it replaces, or, in the owner-only form for secrets, is readable and writable by its
// owner alone from its creation on, so that no other user can read it before or after the
// rename. One owner, one thread at a time; not copyable. Destroying an uncommitted replacement
// deletes its temporary file.
enum class ReplacementAccess {
  kLikeTarget,  // the target's permissions (a new file: 0666 less the umask)
  kOwnerOnly,   // 0600 whatever the target had
};

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file for `target`; kErrorPathNotFound when its folder is missing.
  ErrorCode Begin(const std::string& target,
                  ReplacementAccess access = ReplacementAccess::kLikeTarget);
  ErrorCode Write(const void* data, std::size_t size);
  ErrorCode Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes the temporary file's data and metadata to the disk (Commit does it too).
  ErrorCode Flush();
  // Renames the flushed temporary file over the target and flushes the folder.
  ErrorCode Commit();
  // Deletes the temporary file; the target stays as it was.
  void Discard();
  // The temporary file's path while the replacement is under way, else "".
  const std::string& temporary_path() const { return file_.path(); }

 private:
  File file_;
  std::string target_;
};

// Writes `content` to `target` through a ReplacementFile.
ErrorCode ReplaceFileContent(const std::string& target, std::string_view content,
                             ReplacementAccess access = ReplacementAccess::kLikeTarget);

enum MoveFlags : unsigned {
  kMoveFlagsNone = 0,
  kMoveReplaceExisting = 1,  // else an existing target gives kErrorAlreadyExists (183)
  kMoveWriteThrough = 2,     // the move has reached the disk when the call returns
};

// Moves (renames) a file or folder within one file system; across file systems
// kErrorNotSameDevice.
ErrorCode MovePath(const std::string& from, const std::string& to, unsigned flags);

// Deletes a file (a symbolic link itself, not its target); a folder gives kErrorAccessDenied.
ErrorCode RemoveFile(const std::string& path);

// Removes an empty folder: kErrorDirNotEmpty when it holds anything, kErrorDirectory when
// `path` is no folder.
ErrorCode RemoveEmptyFolder(const std::string& path);

// Deletes a file, or a folder with everything in it. Symbolic links are deleted themselves and
// never followed, so nothing outside the tree is touched. Goes on past a failure and returns
// the first error (kErrorSuccess when everything is gone).
ErrorCode RemoveTree(const std::string& path);

// Creates one folder: kErrorAlreadyExists when it exists, kErrorPathNotFound when its parent
// is missing.
ErrorCode MakeFolder(const std::string& path);

// Creates a folder and every missing parent; an existing folder is success. A file in the way
// gives kErrorAlreadyExists.
ErrorCode MakeFolders(const std::string& path);

// Leaves a folder to its owner alone (mode 0700), whatever mask made it: nothing below it can be
// reached by another user then, the files an older mask made included. A symbolic link is
// refused (kErrorInvalidName), not followed.
ErrorCode RestrictFolderToOwner(const std::string& path);

// Windows wildcard match: '*' stands for any run of characters, '?' for exactly one, letters
// match without regard to case (ASCII), and "*.*" matches every name.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

struct DirectoryEntry {
  std::string name;           // the name within the folder
  FileInfo info;              // of the entry's target when it is a symbolic link that resolves
  bool regular_file = false;  // the entry itself is a plain file: no link, folder or device
};

// The entries of `folder` (without "." and "..") whose names match `pattern`, sorted by name
// without regard to case. kErrorFileNotFound (2) with no entries when nothing matches,
// kErrorPathNotFound when the folder is missing, kErrorDirectory when it is no folder.
ErrorCode ListFolder(const std::string& folder, std::string_view pattern,
                    std::vector<DirectoryEntry>* entries);

struct DiskSpace {
  std::uint64_t free_to_caller = 0;  // what an unprivileged caller may still use
  std::uint64_t total = 0;
  std::uint64_t total_free = 0;
};

// Space of the file system that holds `path`.
ErrorCode QueryDiskSpace(const std::string& path, DiskSpace* space);

}  // namespace os
