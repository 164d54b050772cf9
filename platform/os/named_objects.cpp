/*
 * Keeps shared memory blocks and events as files that processes map into their own address space.
 * A name becomes a path, and both kinds of object go through one mapping routine, which makes and
 * sizes a new file or opens an existing one and notes its owner. An event lays a futex word over
 * that mapping, so setting and waiting work between processes through the shared bytes. Closing a
 * handle drops its mapping; the file stays until it is removed by name.
 */
#include "platform/os/named_objects.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/desktop_session.h"
#include "platform/os/named_object_folders.h"

namespace os {

namespace {

constexpr std::size_t kEventSize = 2 * sizeof(std::uint32_t);

// The file of `name` with the suffix of its kind, or "" for a malformed name.
std::string ObjectPath(std::string_view name, const char* kind) {
  bool global = false;
  std::string_view base;
  if (!named_objects::SplitName(name, &global, &base)) return {};
  return (global ? RuntimeFolder().append("/Global") : named_objects::LocalFolder()).append("/").append(base).append(kind);
}

// Creates (size > 0) or opens the file and maps it whole.
ErrorCode MapObject(const std::string& path, std::size_t size, void** data, std::size_t* mapped,
                    NamedObjectOwner* owner) {
  if (path.empty()) return kErrorInvalidName;
  // The folders are made and checked first, so that a folder which fails the check gets no file.
  if (size > 0) {
    if (const ErrorCode error = named_objects::MakePrivateFolders(path)) return error;
  }
  // O_EXCL makes creation fail with EEXIST rather than take over a file already there; O_NOFOLLOW
  // refuses a symbolic link as the last part of the path.
  const int fd = size > 0 ? open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)
                          : open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == EEXIST ? kErrorAlreadyExists : ErrorFromErrno(errno);
  struct stat facts {};
  ErrorCode error = kErrorSuccess;
  // fchmod undoes what the umask took from 0600. errno is read before unlink, which could
  // overwrite it.
  if (size > 0 && (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    error = ErrorFromErrno(errno);
    unlink(path.c_str());
  } else if (fstat(fd, &facts) != 0) {
    error = ErrorFromErrno(errno);
  } else if (!S_ISREG(facts.st_mode) || facts.st_size <= 0) {
    // A file of length 0 cannot be mapped; an opener that comes between the creator's open and its
    // ftruncate finds one and ends here.
    error = kErrorInvalidHandle;
  }
  if (!error) {
    void* view = mmap(nullptr, static_cast<std::size_t>(facts.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      error = ErrorFromErrno(errno);
    } else {
      *data = view;
      *mapped = static_cast<std::size_t>(facts.st_size);
      owner->user = facts.st_uid;
      owner->mode = facts.st_mode & 07777;
    }
  }
  // The mapping outlives the descriptor.
  close(fd);
  return error;
}

ErrorCode RemoveObject(const std::string& path) {
  if (path.empty()) return kErrorInvalidName;
  return unlink(path.c_str()) == 0 ? kErrorSuccess : ErrorFromErrno(errno);
}

// Without FUTEX_PRIVATE_FLAG the kernel matches waiters by the shared page, so processes that map
// the file at different addresses still meet.
long Futex(std::uint32_t* word, int operation, std::uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, word, operation, value, timeout, nullptr, 0);
}

std::atomic_ref<std::uint32_t> Word(std::uint32_t* state, int index) {
  return std::atomic_ref<std::uint32_t>(state[index]);
}

}  // namespace

namespace named_objects {

bool SplitName(std::string_view name, bool* global, std::string_view* base) {
  *global = name.starts_with("Global\\");
  if (*global) {
    name.remove_prefix(7);
  } else if (name.starts_with("Local\\")) {
    name.remove_prefix(6);
  }
  // The length 3 keeps the NUL in the set. One prefix at most is cut off, so "Local\Local\a" is
  // refused for the backslash that is left.
  const bool bad_character = name.find_first_of(std::string_view("/\\\0", 3)) != name.npos;
  if (name.empty() || name == "." || name == ".." || bad_character) return false;
  *base = name;
  return true;
}

std::string LocalFolder() { return RuntimeFolder().append("/Local/").append(DesktopSessionKey()); }

// A folder that someone else owns, or may write into, could have the object swapped under us.
bool IsPrivateFolder(const std::string& folder) {
  // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. Mode 0755 passes
  // the mask, 0775 leaves 020 and fails.
  struct stat facts {};
  return lstat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == geteuid() &&
         (facts.st_mode & 022) == 0;
}

ErrorCode MakePrivateFolders(const std::string& path) {
  // Starts after a leading slash and leaves out the last part: "/r/Local/s/a.event" makes "/r",
  // "/r/Local" and "/r/Local/s".
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
  }
  const std::string space_folder = path.substr(0, path.rfind('/'));
  if (!IsPrivateFolder(RuntimeFolder()) || !IsPrivateFolder(space_folder)) return kErrorAccessDenied;
  return kErrorSuccess;
}

}  // namespace named_objects

std::string RuntimeFolder() {
  // An empty variable counts as unset.
  if (const char* folder = std::getenv(kRuntimeFolderVariable); folder && *folder) return folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/lumivane";
  }
  return "/tmp/lumivane-" + std::to_string(getuid());
}

SharedMemory::~SharedMemory() { Close(); }

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), owner_(other.owner_) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    owner_ = other.owner_;
  }
  return *this;
}

ErrorCode SharedMemory::Create(std::string_view name, std::size_t size, SharedMemory* memory) {
  // MapObject takes size 0 as a request to open, so it is refused here, before the handle's
  // present view is closed.
  if (size == 0) return kErrorInvalidParameter;
  memory->Close();
  return MapObject(ObjectPath(name, ".mapping"), size, &memory->data_, &memory->size_, &memory->owner_);
}

ErrorCode SharedMemory::Open(std::string_view name, SharedMemory* memory) {
  memory->Close();
  return MapObject(ObjectPath(name, ".mapping"), 0, &memory->data_, &memory->size_, &memory->owner_);
}

ErrorCode SharedMemory::Remove(std::string_view name) { return RemoveObject(ObjectPath(name, ".mapping")); }

void SharedMemory::Close() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

NamedEvent::~NamedEvent() { Close(); }

NamedEvent::NamedEvent(NamedEvent&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), owner_(other.owner_) {}

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept {
  if (this != &other) {
    Close();
    state_ = std::exchange(other.state_, nullptr);
    owner_ = other.owner_;
  }
  return *this;
}

ErrorCode NamedEvent::Create(std::string_view name, bool manual_reset, bool initially_set, NamedEvent* event) {
  event->Close();
  void* data = nullptr;
  std::size_t size = 0;
  const ErrorCode error = MapObject(ObjectPath(name, ".event"), kEventSize, &data, &size, &event->owner_);
  if (error) return error;
  event->state_ = static_cast<std::uint32_t*>(data);
  Word(event->state_, 1).store(manual_reset ? 1 : 0);
  Word(event->state_, 0).store(initially_set ? 1 : 0);
  return kErrorSuccess;
}

ErrorCode NamedEvent::Open(std::string_view name, NamedEvent* event) {
  event->Close();
  void* data = nullptr;
  std::size_t size = 0;
  const ErrorCode error = MapObject(ObjectPath(name, ".event"), 0, &data, &size, &event->owner_);
  if (error) return error;
  // Both words must be there for Wait to read, and Close unmaps exactly kEventSize bytes.
  if (size != kEventSize) {
    munmap(data, size);
    return kErrorInvalidHandle;
  }
  event->state_ = static_cast<std::uint32_t*>(data);
  return kErrorSuccess;
}

ErrorCode NamedEvent::Remove(std::string_view name) { return RemoveObject(ObjectPath(name, ".event")); }

void NamedEvent::Set() {
  if (!state_) return;
  // Stored before the wake, so that a woken waiter can find the word set. The waiters of an
  // auto-reset event then compete for it, and the losers sleep again.
  Word(state_, 0).store(1);
  Futex(state_, FUTEX_WAKE, INT32_MAX, nullptr);
}

void NamedEvent::Reset() {
  if (state_) Word(state_, 0).store(0);
}

bool NamedEvent::Wait(std::uint32_t timeout_ms) {
  if (!state_) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Set anew in each round, since a failed exchange writes the value it found here. The exchange
    // tests and resets in one step, so two waiters cannot both take the same Set.
    std::uint32_t set = 1;
    if (Word(state_, 1).load() != 0 ? Word(state_, 0).load() == 1
                                    : Word(state_, 0).compare_exchange_strong(set, 0)) {
      return true;
    }
    timespec pause{};
    if (timeout_ms != kInfinite) {
      // FUTEX_WAIT takes a relative time, so the rest is worked out again in each round: 1.5 s
      // left gives tv_sec 1 and tv_nsec 500000000. A timeout of 0 tests the event once.
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) return false;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      pause.tv_sec = static_cast<time_t>(ns / 1000000000);
      pause.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    // The kernel sleeps only if the word is still 0, so a Set after the test above is not lost.
    // The result is not needed, as the loop tests again whatever ended the sleep.
    Futex(state_, FUTEX_WAIT, 0, timeout_ms == kInfinite ? nullptr : &pause);
  }
}

void NamedEvent::Close() {
  if (state_) munmap(state_, kEventSize);
  state_ = nullptr;
}

}  // namespace os
