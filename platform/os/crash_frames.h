#pragma once

// The source places of a fault report's frames: each frame's function, file and line (with the
// calls inlined into it), as the binary utilities' addr2line finds them in the modules' line
// tables, so that a report names the faulting function even where the module exports no
// symbols (a program's own functions, file-local ones). Part of the crash report
// (crash_report.h); runs in its signal handler.

#include <cstdint>

namespace os::crash_frames {

// The most frames a report shows.
inline constexpr int kMaxFrames = 64;

// Finds the symboliser and keeps its path; called once where the report is installed, outside
// any handler. Without one, WriteSourcePlaces writes nothing.
void Prepare();

// Writes, to each of the `fd_count` descriptors in `fds`, the source places of the `count`
// frames: a line naming each module, then a line per frame of it ("0x<offset>: function at
// file:line", an inlined call on a line of its own), frames of one module run after run in
// stack order. Frames before `fault_pc` (the handler's own) are left out when it is among them;
// a return address is looked up one byte back, in the call it returns from. Frames of a module
// with no file (the kernel's vDSO) are left out. Async-signal-safe as far as the report's
// backtrace is: it asks the loader which module holds a frame, under the loader's lock, and
// runs the symboliser in a child process (vfork, execve) whose output it copies; nothing is
// allocated.
void WriteSourcePlaces(void* const* frames, int count, std::uintptr_t fault_pc, const int* fds, int fd_count);

}  // namespace os::crash_frames
