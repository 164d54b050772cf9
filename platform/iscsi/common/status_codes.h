// Results that the initiator stand-ins give besides those of platform/os/error.h.
#pragma once

#include "platform/os/error.h"

namespace initiator {

// The local system aborted the network connection: the target went away or the connection
// broke. Requests outstanding on it complete with this code.
inline constexpr os::ErrorCode kErrorConnectionLost = 1236;

}  // namespace initiator
