// The C run-time error numbers that the plug-in stores in errno. They are the numbers of the
// run time the plug-in's callers were written against, which differ from this system's for a
// few of them (ENOSYS is 40 and EILSEQ is 42 there), and callers compare them by number, so the
// plug-in always stores these and never the <cerrno> macros.
#pragma once

#include <cerrno>

namespace duplane::errno_value {

inline constexpr int kNone = 0;
inline constexpr int kNoEntry = 2;           // ENOENT
inline constexpr int kIoError = 5;           // EIO
inline constexpr int kNoDevice = 6;          // ENXIO
inline constexpr int kArgumentTooBig = 7;    // E2BIG
inline constexpr int kBadFile = 9;           // EBADF
inline constexpr int kNoChild = 10;          // ECHILD
inline constexpr int kNoMemory = 12;         // ENOMEM
inline constexpr int kAccessDenied = 13;     // EACCES
inline constexpr int kFault = 14;            // EFAULT: no element behind a reference
inline constexpr int kBusy = 16;             // EBUSY
inline constexpr int kExists = 17;           // EEXIST
inline constexpr int kInvalid = 22;          // EINVAL
inline constexpr int kTooManyFiles = 23;     // ENFILE
inline constexpr int kNoSpace = 28;          // ENOSPC
inline constexpr int kRange = 34;            // ERANGE
inline constexpr int kNotImplemented = 40;   // ENOSYS: the element kind has no such operation
inline constexpr int kIllegalSequence = 42;  // EILSEQ: malformed text

}  // namespace duplane::errno_value

namespace duplane {

// Stores `error` in errno and gives the failure result -1.
inline int FailWith(int error) {
  errno = error;
  return -1;
}

}  // namespace duplane
