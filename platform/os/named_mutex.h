#pragma once

#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/named_objects.h"

// Named mutexes that the processes of one machine meet by name: the single-instance rule of a
// program, and a mark of its presence that other programs look for.
//
// A name follows named_objects.h. A "Local\" mutex is the user's own on one display (the desktop
// session's, os/desktop_session.h): a file of mode 0600 in the runtime folder's "Local/SESSION".
// A "Global\" mutex is the machine's: a file of mode 0666 in the machine-wide folder
// (LUMIVANE_GLOBAL_RUNTIME_DIR, default /tmp/lumivane-global, made with mode 1777 like /tmp),
// which every user may open. The mutex exists while any handle of it is
// open in any process; a handle lasts until Close or the end of its process, a crash included,
// so a crashed holder never leaves it behind. Handles are used by one thread at a time.
namespace os {

inline constexpr const char* kGlobalRuntimeFolderVariable = "LUMIVANE_GLOBAL_RUNTIME_DIR";

// The machine-wide folder of "Global\" mutexes now (the variable is read on every call).
std::string GlobalRuntimeFolder();

// One handle of a named mutex. Not copyable; moving passes the handle on.
class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates the mutex, or opens it when it exists already (`existed` then true). A new mutex is
  // owned by this handle when `initially_owned`; an existing one never is. kErrorInvalidName for a
  // malformed name; kErrorAccessDenied when a folder on the way is not safe to use (a Local
  // folder that is not the caller's own, a Global folder writable by others without the sticky
  // bit) or the file cannot be opened.
  static ErrorCode Create(std::string_view name, bool initially_owned, NamedMutex* mutex, bool* existed);

  // Takes the ownership that no handle holds any more (its owner closed it or ended); false
  // while another handle owns the mutex, or when this handle is not open. True when it owns it
  // already.
  bool TryTakeOwnership();

  bool owned() const { return owned_; }
  bool is_open() const { return fd_ >= 0; }
  const NamedObjectOwner& owner() const { return owner_; }
  // Gives the handle (and the ownership) up.
  void Close();

 private:
  int fd_ = -1;
  bool owned_ = false;
  NamedObjectOwner owner_;
};

}  // namespace os
