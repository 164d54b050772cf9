#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/error.h"

// Named shared memory and named events that several processes of one machine meet by name.
//
// A name is "Global\NAME" or "Local\NAME" (no prefix is Local); NAME may not be empty nor hold
// '/', '\' or NUL, nor be "." or "..". Each object is a file of mode 0600 in the runtime folder
// (LUMIVANE_RUNTIME_DIR, default $XDG_RUNTIME_DIR/lumivane, else /tmp/lumivane-UID), under a
// folder per namespace (the "Local" one per desktop session, os/desktop_session.h, as the
// platform keeps each logon session's local objects apart), so a test gives its processes a
// folder of their own. A mapping and an event of the same name are different objects. Opening an object that does not exist gives
// kErrorFileNotFound (2); creating one that exists gives kErrorAlreadyExists; a malformed name
// gives kErrorInvalidName; creating in a runtime or namespace folder that is not the caller's
// own (another owner, or writable by group or others) gives kErrorAccessDenied. An object lasts until its creator removes it. Every object tells its
// owner and mode, so a caller can refuse objects that other users made. Handles are used by one
// thread at a time; different handles of one object may be used from any thread or process.
namespace os {

inline constexpr const char* kRuntimeFolderVariable = "LUMIVANE_RUNTIME_DIR";

// The runtime folder now (the variable is read on every call).
std::string RuntimeFolder();

// Who made an object, and its file mode (permission bits).
struct NamedObjectOwner {
  uid_t user = 0;
  mode_t mode = 0;
};

// A view of a named shared memory block. Not copyable; moving passes the view on.
class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Makes a new block of `size` bytes (1 or more, zero-filled) and maps it.
  static ErrorCode Create(std::string_view name, std::size_t size, SharedMemory* memory);
  // Maps an existing block whole.
  static ErrorCode Open(std::string_view name, SharedMemory* memory);
  // Removes the block's name; views stay valid until they are closed.
  static ErrorCode Remove(std::string_view name);

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  const NamedObjectOwner& owner() const { return owner_; }
  bool is_open() const { return data_ != nullptr; }
  void Close();

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  NamedObjectOwner owner_;
};

// A handle of a named event: set or not set, auto-reset or manual-reset as its creator chose.
class NamedEvent {
 public:
  NamedEvent() = default;
  ~NamedEvent();
  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&& other) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Makes a new event; `manual_reset` false makes each satisfied wait reset it.
  static ErrorCode Create(std::string_view name, bool manual_reset, bool initially_set, NamedEvent* event);
  static ErrorCode Open(std::string_view name, NamedEvent* event);
  static ErrorCode Remove(std::string_view name);

  void Set();
  void Reset();
  // Waits up to `timeout_ms` (kInfinite: no limit) for the event to be set; true when it was
  // (and, for an auto-reset event, this wait took it).
  bool Wait(std::uint32_t timeout_ms);

  const NamedObjectOwner& owner() const { return owner_; }
  bool is_open() const { return state_ != nullptr; }
  void Close();

 private:
  std::uint32_t* state_ = nullptr;  // word 0: set (1) or not (0); word 1: manual reset (1)
  NamedObjectOwner owner_;
};

}  // namespace os
