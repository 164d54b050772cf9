// Large memory blocks go back to the system when freed. glibc's allocator maps a block above
// its mmap threshold on its own and unmaps it at free, but after the first such free it raises
// the threshold to that block's size, and from then on keeps freed blocks of that size in its
// arenas, where they stay resident: a server whose clients choose how large each command's
// buffer is (512 KiB writes, 32 at a time, over many threads and so many arenas) would keep
// hundreds of megabytes it no longer uses. A server calls this once at start, before its threads.
#pragma once

#include <cstddef>

namespace os {

// The size from which a block is mapped on its own and unmapped when freed, whatever was
// freed before: 128 KiB, glibc's first threshold.
inline constexpr size_t kLargeBlockBytes = size_t{128} << 10;

// Fixes the threshold at kLargeBlockBytes (which also stops glibc moving its trim threshold);
// false when the allocator refuses it.
bool ReturnLargeBlocksToSystem();

}  // namespace os
