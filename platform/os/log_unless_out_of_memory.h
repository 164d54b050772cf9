// A log line of code that is dealing with memory that ran out: the line needs memory too, and
// when there is none it is dropped, so that the caller goes on with its way out all the same.
#pragma once

#include <new>

namespace os {

// Runs `log`, which makes a line and logs it; when memory runs out in it, the line is dropped.
template <typename Log>
void LogUnlessOutOfMemory(Log&& log) {
  try {
    log();
  } catch (const std::bad_alloc&) {
    // Not even the line could be made.
  }
}

}  // namespace os
