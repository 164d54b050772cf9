#pragma once

#include <cstdint>
#include <string>

#include "platform/os/file.h"

// What the server log viewer's find is doing: the text it searches for, where it reads (-1 while
// no search runs) and the log file it has open. One per process, owned by the console's globals;
// the find's worker and the viewer use it one at a time.
struct LogSearchState {
  std::string text;
  int64_t position = -1;
  os::File file;
};
