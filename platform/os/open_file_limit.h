// The process's room for open files (descriptors): a server that keeps files open by the
// thousand (every snapshot of an image holds two) raises its limit to the most it may, and asks
// for room before it takes files it will keep, so that it never runs out of descriptors for its
// sockets, its settings or its other devices (a node that did could not even start again).
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Sets the soft limit of open files to the hard one; the limit in force afterwards.
uint64_t RaiseOpenFileLimit();

// How many more files can be opened now and still leave `spare` descriptors below the limit:
// SIZE_MAX without a limit, 0 when none can (or the open ones cannot be counted for want of one).
size_t OpenFileRoom(size_t spare);

}  // namespace os
