#include "platform/os/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/os/named_object_folders.h"

namespace os {

namespace {

// Byte 0 of the file carries a read lock of every open handle, so the mutex exists while one is
// held; byte 1 carries the write lock of the owning handle. Open-file-description locks belong to
// the handle, not the process, and the kernel drops them when the process ends.
constexpr off_t kPresenceByte = 0;
constexpr off_t kOwnerByte = 1;

bool Lock(int fd, short type, off_t byte, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// A folder that every user writes into is safe only with the sticky bit, which keeps users from
// removing or replacing each other's files.
bool IsSafeSharedFolder(const std::string& folder) {
  struct stat facts {};
  if (lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return false;
  if (facts.st_uid != 0 && facts.st_uid != geteuid()) return (facts.st_mode & S_ISVTX) != 0;
  return (facts.st_mode & 022) == 0 || (facts.st_mode & S_ISVTX) != 0;
}

// The file of the mutex `name` with its folders made; "" with `error` set when it cannot be used.
std::string MutexPath(std::string_view name, bool* global, ErrorCode* error) {
  std::string_view base;
  if (!named_objects::SplitName(name, global, &base)) {
    *error = kErrorInvalidName;
    return {};
  }
  if (!*global) {
    std::string path = named_objects::LocalFolder().append("/").append(base).append(".mutex");
    *error = named_objects::MakePrivateFolders(path);
    return *error ? std::string() : path;
  }
  const std::string folder = GlobalRuntimeFolder();
  if (mkdir(folder.c_str(), 01777) == 0) chmod(folder.c_str(), 01777);  // past the umask
  if (!IsSafeSharedFolder(folder)) {
    *error = kErrorAccessDenied;
    return {};
  }
  return std::string(folder).append("/").append(base).append(".mutex");
}

}  // namespace

std::string GlobalRuntimeFolder() {
  if (const char* folder = std::getenv(kGlobalRuntimeFolderVariable); folder && *folder) return folder;
  return "/tmp/lumivane-global";
}

NamedMutex::~NamedMutex() { Close(); }

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)), owner_(other.owner_) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
    owner_ = other.owner_;
  }
  return *this;
}

ErrorCode NamedMutex::Create(std::string_view name, bool initially_owned, NamedMutex* mutex, bool* existed) {
  mutex->Close();
  *existed = false;
  bool global = false;
  ErrorCode error = kErrorSuccess;
  const std::string path = MutexPath(name, &global, &error);
  if (path.empty()) return error;
  const mode_t mode = global ? 0666 : 0600;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errno == EACCES || errno == ELOOP ? kErrorAccessDenied : ErrorFromErrno(errno);
  struct stat facts {};
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close(fd);
    return kErrorAccessDenied;
  }
  // The creator's umask must not narrow who may open a machine-wide mutex.
  if (facts.st_uid == geteuid() && (facts.st_mode & 07777) != mode && fchmod(fd, mode) == 0) facts.st_mode = mode;
  // A write lock on the presence byte is free only when no other handle is open; it then turns
  // into a read lock in place, so two creators racing never both find the mutex new.
  if (Lock(fd, F_WRLCK, kPresenceByte, false)) {
    Lock(fd, F_RDLCK, kPresenceByte, false);
  } else {
    *existed = true;
    if (!Lock(fd, F_RDLCK, kPresenceByte, true)) {
      const ErrorCode lock_error = ErrorFromErrno(errno);
      close(fd);
      return lock_error;
    }
  }
  mutex->fd_ = fd;
  mutex->owned_ = !*existed && initially_owned && Lock(fd, F_WRLCK, kOwnerByte, false);
  mutex->owner_.user = facts.st_uid;
  mutex->owner_.mode = facts.st_mode & 07777;
  return kErrorSuccess;
}

bool NamedMutex::TryTakeOwnership() {
  if (fd_ < 0) return false;
  if (!owned_) owned_ = Lock(fd_, F_WRLCK, kOwnerByte, false);
  return owned_;
}

void NamedMutex::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  owned_ = false;
}

}  // namespace os
