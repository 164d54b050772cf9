#pragma once

// The report a program leaves when a fault ends it: the signal, the faulting address, the
// thread it hit (its id and name) and that thread's stack, one frame a line with its module,
// symbol and offset, then the same frames' functions, files and lines (crash_frames.h: where
// addr2line is on the PATH), written to a file and to standard error. The process then ends by
// the same signal, as it would have without the report (its exit status and any core dump stay
// as they were).

#include <string>

namespace os {

// Installs the report for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, added to `path` (made
// with the user's rights alone when it does not exist; a path that cannot be opened then
// leaves the report on standard error only; an empty one is no file at all: every test program
// reports so, into the output its test run keeps). Everything the report needs is made here, so that
// the handler runs only what is safe in a signal handler; the main thread's report also comes
// after its stack overflowed (it runs on a stack of its own). The last call holds. False when
// `path` is too long to keep: the report then goes to standard error alone. A symbolic link at
// `path` is not followed.
bool InstallCrashReport(const std::string& path);

}  // namespace os
