// A server that has gone quiet gives its allocator's free pages back to the system. Blocks
// below the large-block threshold (a 64 KiB command buffer, say) are kept in glibc's arenas when
// freed, and with many threads there are many arenas: after a burst of such commands a node
// keeps hundreds of megabytes it no longer uses, which no later burst needs all of. Trimming
// costs a walk of every arena under its lock, so it is done once per quiet stretch, never under
// load.
#pragma once

#include <chrono>

namespace os {

// Decides, from the process's CPU time read once a period, when to trim. One thread calls
// Note; not safe for concurrent use.
class IdleMemoryTrim {
 public:
  // Takes the process's CPU time so far and the time since the previous call. Trims (and
  // returns true) when the process used under a fiftieth of a core over that time and did more
  // than that at some point since its last trim; the first call only takes the reading.
  bool Note(std::chrono::nanoseconds cpu_time_so_far, std::chrono::nanoseconds since_last_call);

 private:
  bool has_reading_ = false;
  std::chrono::nanoseconds last_cpu_time_{0};
  bool busy_since_trim_ = true;  // starting up is what leaves the first free pages
};

// The CPU time all threads of the process have used so far.
std::chrono::nanoseconds ProcessCpuTime();

// Hands every arena's free pages back to the system; true when some memory went back.
bool TrimFreeMemory();

}  // namespace os
