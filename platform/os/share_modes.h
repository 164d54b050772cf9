#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/error.h"

// Windows share modes for os::File and the file-system functions: which opens of one file may
// exist side by side. Within the process a table of open files by device and inode decides;
// across processes each open holds OFD read locks on marker bytes far beyond any file's data (one
// byte per access it has and per share it denies), and a newcomer tests the bytes that concern
// it while holding an exclusive flock on the file, so two processes never both pass the test.
// Used only inside the layer. Safe from any thread.
namespace os::share_modes {

// Access bits and share bits, the same values as os::FileAccess and os::FileShare.
inline constexpr unsigned kRead = 1;
inline constexpr unsigned kWrite = 2;
inline constexpr unsigned kDelete = 4;

// Registers an open of the file behind `fd` with `access` and `share`. `lock_fd` is a readable
// descriptor of the same open (usually `fd` itself) that carries the cross-process locks, or -1
// when there is none (then only this process is checked). Returns kErrorSharingViolation when an
// open already in place, here or in another process, conflicts; on success `*ticket` names the
// registration for Release (0 for an open without data access, which takes part in no check).
ErrorCode Acquire(int fd, int lock_fd, unsigned access, unsigned share, std::uint64_t* ticket);

// Ends a registration. Call after closing the descriptors, which drops the locks.
void Release(std::uint64_t ticket);

// Runs `action` (a delete or rename of `path`) when no open of the regular file at `path`, in
// this process or another, refuses delete sharing; else kErrorSharingViolation without running
// it. Paths that name no regular file run `action` at once.
ErrorCode WithDeleteAllowed(const std::string& path, const std::function<ErrorCode()>& action);

}  // namespace os::share_modes
