#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/os/share_modes.h"

namespace os {
namespace {

ErrorCode FailErrno() { return SetThreadErrorFromErrno(errno); }

enum class Transfer { kRead, kWrite };

// Repeats `io(buffer offset, count)` (a read or write call that may do part of the work) until
// `size` bytes are through, a read reaches the end (a result of 0) or the call fails.
template <typename Io>
ErrorCode TransferAll(Transfer kind, std::size_t size, std::size_t* done, Io io) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = io(*done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno();
    }
    if (n == 0) {
      if (kind == Transfer::kRead) break;
      return SetThreadError(kErrorGenFailure);  // a write that moves nothing will never finish
    }
    *done += static_cast<std::size_t>(n);
  }
  return kErrorSuccess;
}

std::chrono::system_clock::time_point ToTimePoint(std::int64_t seconds, std::uint32_t nanoseconds) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ErrorCode InfoAt(int dirfd, const char* name, int at_flags, const std::string& path,
                 FileInfo* info) {
  struct statx sx {};
  if (statx(dirfd, name, at_flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return SetThreadErrorForPath(errno, path);
  }
  *info = FileInfo{};
  info->directory = S_ISDIR(sx.stx_mode);
  info->read_only = (sx.stx_mode & S_IWUSR) == 0;
  const std::string base = BaseName(path);
  info->hidden = !base.empty() && base[0] == '.' && base != "." && base != "..";
  info->size = info->directory ? 0 : sx.stx_size;
  info->last_write_time = ToTimePoint(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info->creation_time = (sx.stx_mask & STATX_BTIME)
                            ? ToTimePoint(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                            : info->last_write_time;
  return kErrorSuccess;
}

// Opens with O_CREAT but tells whether the file was there before.
int OpenOrCreate(const std::string& path, int flags, bool* existed) {
  for (;;) {
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *existed = false;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) {
      *existed = true;
      return fd;
    }
    // Deleted between the two calls: try again.
  }
}

}  // namespace

ErrorCode SetThreadErrorForPath(int errno_value, const std::string& path) {
  if (errno_value == ENOENT) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat folder {};
      const std::string parent = path.substr(0, slash);
      if (stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return SetThreadError(kErrorPathNotFound);
      }
    }
    return SetThreadError(kErrorFileNotFound);
  }
  return SetThreadErrorFromErrno(errno_value);
}

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      access_(other.access_),
      existed_(other.existed_),
      share_ticket_(std::exchange(other.share_ticket_, 0)),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    access_ = other.access_;
    existed_ = other.existed_;
    share_ticket_ = std::exchange(other.share_ticket_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

ErrorCode File::Open(const std::string& path, unsigned access, unsigned share,
                     FileDisposition disposition, unsigned flags) {
  Close();
  if ((access & ~7u) != 0 || (share & ~7u) != 0 || path.empty() ||
      (disposition == FileDisposition::kTruncateExisting && !(access & kAccessWrite))) {
    return SetThreadError(kErrorInvalidParameter);
  }
  // An open never waits for a peer, as a FIFO's open waits for its other end: the file is
  // opened without blocking and made blocking once it is open.
  int open_flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (flags & kFileWriteThrough) open_flags |= O_DSYNC;
  if (flags & kFileNoLink) open_flags |= O_NOFOLLOW;
  // A write-only open still asks for read access when it may, so that it can carry the
  // cross-process share locks; reads through it stay refused by the access check.
  const bool writes = (access & kAccessWrite) != 0;
  int mode = writes ? O_RDWR : O_RDONLY;
  bool existed = true;
  int fd = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (disposition) {
      case FileDisposition::kCreateNew:
        fd = open(path.c_str(), open_flags | mode | O_CREAT | O_EXCL, 0666);
        existed = false;
        break;
      case FileDisposition::kCreateAlways:
      case FileDisposition::kOpenAlways:
        fd = OpenOrCreate(path, open_flags | mode, &existed);
        break;
      case FileDisposition::kOpenExisting:
      case FileDisposition::kTruncateExisting:
        fd = open(path.c_str(), open_flags | mode);
        break;
    }
    const bool write_only = writes && !(access & kAccessRead);
    if (fd >= 0 || errno != EACCES || !write_only || mode == O_WRONLY) break;
    mode = O_WRONLY;  // no read permission: write-only, share locks within the process only
  }
  if (fd < 0) {
    if (errno == EEXIST) return SetThreadError(kErrorFileExists);
    return SetThreadErrorForPath(errno, path);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return SetThreadError(kErrorAccessDenied);
  }
  if (const int status = fcntl(fd, F_GETFL); status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    return SetThreadErrorFromErrno(error);
  }
  std::uint64_t ticket = 0;
  const ErrorCode shared =
      share_modes::Acquire(fd, mode == O_WRONLY ? -1 : fd, access, share, &ticket);
  if (shared != kErrorSuccess) {
    close(fd);
    return SetThreadError(shared);
  }
  if (existed && (disposition == FileDisposition::kCreateAlways ||
                  disposition == FileDisposition::kTruncateExisting)) {
    if (ftruncate(fd, 0) != 0) {
      const int error = errno;
      close(fd);
      share_modes::Release(ticket);
      return SetThreadErrorFromErrno(error);
    }
  }
  fd_ = fd;
  access_ = access;
  existed_ = existed && disposition != FileDisposition::kTruncateExisting &&
             disposition != FileDisposition::kOpenExisting;
  share_ticket_ = ticket;
  path_ = path;
  SetThreadError(existed_ ? kErrorAlreadyExists : kErrorSuccess);
  return kErrorSuccess;
}

void File::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  share_modes::Release(std::exchange(share_ticket_, 0));
  access_ = 0;
  existed_ = false;
  path_.clear();
}

ErrorCode File::Require(unsigned access) const {
  if (fd_ < 0) return SetThreadError(kErrorInvalidHandle);
  if ((access_ & access) != access) return SetThreadError(kErrorAccessDenied);
  return kErrorSuccess;
}

ErrorCode File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size,
                       std::size_t* done) const {
  *done = 0;
  if (ErrorCode error = Require(kAccessRead)) return error;
  auto* out = static_cast<char*>(buffer);
  return TransferAll(Transfer::kRead, size, done, [&](std::size_t at, std::size_t count) {
    return pread(fd_, out + at, count, static_cast<off_t>(offset + at));
  });
}

ErrorCode File::WriteAt(std::uint64_t offset, const void* data, std::size_t size) const {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  const auto* in = static_cast<const char*>(data);
  std::size_t written = 0;
  return TransferAll(Transfer::kWrite, size, &written, [&](std::size_t at, std::size_t count) {
    return pwrite(fd_, in + at, count, static_cast<off_t>(offset + at));
  });
}

ErrorCode File::WriteAtDurably(std::uint64_t offset, const void* data, std::size_t size) const {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  const auto* in = static_cast<const char*>(data);
  std::size_t written = 0;
  return TransferAll(Transfer::kWrite, size, &written, [&](std::size_t at, std::size_t count) {
    iovec piece{const_cast<char*>(in + at), count};
    return pwritev2(fd_, &piece, 1, static_cast<off_t>(offset + at), RWF_DSYNC);
  });
}

ErrorCode File::Read(void* buffer, std::size_t size, std::size_t* done) {
  *done = 0;
  if (ErrorCode error = Require(kAccessRead)) return error;
  auto* out = static_cast<char*>(buffer);
  return TransferAll(Transfer::kRead, size, done, [&](std::size_t at, std::size_t count) {
    return read(fd_, out + at, count);
  });
}

ErrorCode File::Write(const void* data, std::size_t size) {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  const auto* in = static_cast<const char*>(data);
  std::size_t written = 0;
  return TransferAll(Transfer::kWrite, size, &written, [&](std::size_t at, std::size_t count) {
    return write(fd_, in + at, count);
  });
}

ErrorCode File::Seek(std::uint64_t offset) {
  if (ErrorCode error = Require(kAccessNone)) return error;
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return FailErrno();
  return kErrorSuccess;
}

ErrorCode File::Size(std::uint64_t* size) const {
  *size = 0;
  if (ErrorCode error = Require(kAccessNone)) return error;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return FailErrno();
  *size = static_cast<std::uint64_t>(info.st_size);
  return kErrorSuccess;
}

ErrorCode File::SetEnd(std::uint64_t size) {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return FailErrno();
  return Seek(size);
}

ErrorCode File::Allocate(std::uint64_t size) {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  if (size == 0) return kErrorSuccess;
  const int result = posix_fallocate(fd_, 0, static_cast<off_t>(size));
  if (result != 0) return SetThreadErrorFromErrno(result);
  return kErrorSuccess;
}

ErrorCode File::ZeroRange(std::uint64_t offset, std::uint64_t length) const {
  if (ErrorCode error = Require(kAccessWrite)) return error;
  if (length == 0) return kErrorSuccess;
  if (fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                static_cast<off_t>(length)) == 0) {
    return kErrorSuccess;
  }
  if (errno != EOPNOTSUPP && errno != ENOSYS) return FailErrno();
  // No holes on this file system: write zeros over the part that lies inside the file.
  std::uint64_t size = 0;
  if (ErrorCode error = Size(&size)) return error;
  const std::uint64_t end = std::min(offset + length, size);
  const std::vector<char> zeros(64 * 1024, 0);
  for (std::uint64_t at = offset; at < end;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), end - at));
    if (ErrorCode error = WriteAt(at, zeros.data(), chunk)) return error;
    at += chunk;
  }
  return kErrorSuccess;
}

ErrorCode File::AllocatedSize(std::uint64_t* bytes) const {
  *bytes = 0;
  if (ErrorCode error = Require(kAccessNone)) return error;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return FailErrno();
  *bytes = static_cast<std::uint64_t>(info.st_blocks) * 512;
  return kErrorSuccess;
}

ErrorCode File::Info(FileInfo* info) const {
  if (ErrorCode error = Require(kAccessNone)) return error;
  return InfoAt(fd_, "", AT_EMPTY_PATH, path_, info);
}

ErrorCode File::Flush() const {
  if (ErrorCode error = Require(kAccessNone)) return error;
  if (fsync(fd_) != 0) return FailErrno();
  return kErrorSuccess;
}

ErrorCode File::FlushData() const {
  if (ErrorCode error = Require(kAccessNone)) return error;
  if (fdatasync(fd_) != 0) return FailErrno();
  return kErrorSuccess;
}

void File::StartWriteback(std::uint64_t offset, std::uint64_t length) const {
  if (fd_ < 0) return;
  sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

ErrorCode QueryFileInfo(const std::string& path, FileInfo* info) {
  return InfoAt(AT_FDCWD, path.c_str(), 0, path, info);
}

}  // namespace os
