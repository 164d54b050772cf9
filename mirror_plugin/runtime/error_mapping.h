// Windows error codes turned into the C run-time numbers (errno_values.h) that the header code
// and the C-style containers report. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace duplane {

// Stores the errno value for `code` (2 and 1168 ENOENT, 5 EACCES, 13 EILSEQ, 87 EINVAL,
// 122 E2BIG, 1247 and 2014 EEXIST, 1460 EBUSY, 4 23, 0 0; any other code itself) and returns it.
int Win32ErrorToErrno(uint32_t code);

// The computer's fully qualified DNS name; empty, with errno set, when it cannot be read.
std::string GetHostDnsName();

}  // namespace duplane
