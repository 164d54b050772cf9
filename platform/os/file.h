#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace os {

// What an open may do with the file's data. Combine with |.
enum FileAccess : unsigned {
  kAccessNone = 0,  // attributes only: takes part in no share check
  kAccessRead = 1,
  kAccessWrite = 2,
  kAccessDelete = 4,
  kAccessReadWrite = kAccessRead | kAccessWrite,
};

// What other opens of the same file may do while this one is open. Combine with |.
enum FileShare : unsigned {
  kShareNone = 0,
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,
  kShareReadWrite = kShareRead | kShareWrite,
  kShareAll = kShareRead | kShareWrite | kShareDelete,
};

// What happens when the file exists or not.
enum class FileDisposition {
  kCreateNew,         // create; kErrorFileExists (80) when it exists
  kCreateAlways,      // create, or truncate an existing file (then ThreadError() is 183)
  kOpenExisting,      // open; kErrorFileNotFound (2) or kErrorPathNotFound (3) when missing
  kOpenAlways,        // open, or create a missing file (an existing one gives ThreadError() 183)
  kTruncateExisting,  // open and truncate; needs write access; missing as kOpenExisting
};

enum FileFlags : unsigned {
  kFileFlagsNone = 0,
  kFileWriteThrough = 1,  // each write reaches the disk before it returns
  kFileNoLink = 2,        // a link in the file's own place is refused (kErrorBadPathname), never followed
};

// Facts about a file or folder.
struct FileInfo {
  bool directory = false;
  bool read_only = false;  // the owner may not write it
  bool hidden = false;     // its name begins with a dot
  std::uint64_t size = 0;
  std::chrono::system_clock::time_point creation_time;  // the last-write time where the file
                                                        // system keeps no creation time
  std::chrono::system_clock::time_point last_write_time;
};

// An open file with Windows semantics: access and share modes that keep conflicting opens out
// (within this process and across processes; the refusal is kErrorSharingViolation, 32), the
// Windows dispositions and error numbers, write-through, positional and sequential I/O. Every file
// may hold holes: SetEnd extends without allocating (a sparse file), Allocate reserves the
// space of a flat file, ZeroRange clears a range and frees its space where the file system can.
//
// One owner; not copyable, movable. Calls on one File must not overlap except ReadAt and WriteAt,
// which may run from several threads at once. Every failing call returns the Windows error and
// stores it as the thread's last error. Paths are host paths (see windows_path.h).
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path`, closing the file held before. Opening a folder gives kErrorAccessDenied, a
  // conflicting share mode kErrorSharingViolation with the file left untouched (no truncation).
  ErrorCode Open(const std::string& path, unsigned access, unsigned share,
                 FileDisposition disposition, unsigned flags = kFileFlagsNone);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // True when Open found the file in place (kCreateAlways, kOpenAlways: ThreadError() 183).
  bool AlreadyExisted() const { return existed_; }
  const std::string& path() const { return path_; }

  // Reads up to `size` bytes at `offset`; `*done` is the count read, short only at end of file.
  ErrorCode ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* done) const;
  // Writes all `size` bytes at `offset` (or fails: kErrorDiskFull when the disk is full).
  ErrorCode WriteAt(std::uint64_t offset, const void* data, std::size_t size) const;
  // WriteAt whose bytes are on stable storage when it returns, as a write-through file's are:
  // the written range alone, not the rest of the file's cached data.
  ErrorCode WriteAtDurably(std::uint64_t offset, const void* data, std::size_t size) const;
  // Sequential forms at the file pointer, which they move.
  ErrorCode Read(void* buffer, std::size_t size, std::size_t* done);
  ErrorCode Write(const void* data, std::size_t size);
  ErrorCode Seek(std::uint64_t offset);

  ErrorCode Size(std::uint64_t* size) const;
  // Extends (with a hole) or cuts the file to `size` and moves the file pointer there.
  ErrorCode SetEnd(std::uint64_t size);
  // Reserves disk space for the first `size` bytes, extending the file when shorter.
  ErrorCode Allocate(std::uint64_t size);
  // Makes [offset, offset + length) read as zeros without changing the size, freeing the space
  // where the file system supports holes and writing zeros elsewhere.
  ErrorCode ZeroRange(std::uint64_t offset, std::uint64_t length) const;
  // Bytes of disk space the file occupies (less than its size when it has holes).
  ErrorCode AllocatedSize(std::uint64_t* bytes) const;
  ErrorCode Info(FileInfo* info) const;
  // Writes the file's data and metadata through to the disk.
  ErrorCode Flush() const;
  // Writes the file's data through to the disk, with only the metadata needed to read it back
  // (its size, its allocation): the cheaper flush of a file written in place.
  ErrorCode FlushData() const;
  // Starts the disk's writing of [offset, offset + length) without waiting for it: a later
  // flush then has the less to wait for. Its failure shows in that flush.
  void StartWriteback(std::uint64_t offset, std::uint64_t length) const;

  int native_handle() const { return fd_; }

 private:
  ErrorCode Require(unsigned access) const;

  int fd_ = -1;
  unsigned access_ = 0;
  bool existed_ = false;
  std::uint64_t share_ticket_ = 0;
  std::string path_;
};

// Facts about the file or folder at `path` (symbolic links followed): kErrorFileNotFound or
// kErrorPathNotFound when it is missing.
ErrorCode QueryFileInfo(const std::string& path, FileInfo* info);

// The Windows error for an errno that a call on `path` gave: ENOENT is kErrorPathNotFound when
// the folder of `path` is missing too, else as ErrorFromErrno. Stores it as the last error.
ErrorCode SetThreadErrorForPath(int errno_value, const std::string& path);

}  // namespace os
