#pragma once

// The process's pool of worker threads for short pieces of work that should not hold up the
// thread that starts them (a copy that a SCSI request thread hands on). Workers are made as
// work arrives, up to a limit, and wait for more once idle; the pool lives as long as the
// process. Any thread may queue work.

#include <cstddef>
#include <functional>

namespace os {

// At most this many workers run at once; further work waits in the queue for the first free one.
inline constexpr std::size_t kMaxPoolWorkers = 16;

// Queues `work` to run once on a pool worker. False, with nothing queued, when no worker exists
// and none can be made; the caller then does the work itself.
bool QueueWorkItem(std::function<void()> work);

}  // namespace os
