/*
 * Reads and raises the process's descriptor limit through getrlimit and setrlimit, and counts open
 * descriptors by listing /proc/self/fd.
 */
#include "platform/os/open_file_limit.h"

#include <dirent.h>
#include <errno.h>
#include <sys/resource.h>

#include <cstdint>

namespace os {

// Gives 0 when the limit cannot be read; when raising it fails, the old soft limit is returned.
uint64_t RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

size_t OpenFileRoom(size_t spare) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return errno == EMFILE || errno == ENFILE ? 0 : SIZE_MAX;
  uint64_t open = 0;  // the folder's own descriptor among them
  while (const dirent* entry = readdir(folder)) open += entry->d_name[0] != '.' ? 1 : 0;
  closedir(folder);
  // With a limit of 1024, 11 entries counted and a spare of 100, the room is 913.
  const uint64_t taken = open + spare;
  return taken >= limit.rlim_cur ? 0 : static_cast<size_t>(limit.rlim_cur - taken);
}

}  // namespace os
