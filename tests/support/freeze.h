// Freezing a child process as a hung host freezes (SIGSTOP) and letting it go on (SIGCONT).
// kill() only queues the stop: on a loaded machine a thread of the child may still run for a
// while after it returns and answer what a test sends next, so a freeze returns only once every
// thread of the child has stopped.
#pragma once

#include <sys/types.h>

namespace test_support {

// Stops `pid`, a child of this process, and waits until the whole process has stopped. False
// when the signal could not be sent or it ended instead; false, signalling nothing, when `pid`
// names no child of this process that runs: a child that ended (its number, once reaped, may
// be another program's by now), a process that is no child, and an id that is no process's
// (0 or below: a ChildProcess that does not run gives -1, which kill() would take for every
// process of the machine).
bool FreezeChild(pid_t pid);

// Lets a frozen child go on; false when the signal could not be sent, and, signalling nothing,
// when `pid` names no child of this process that has not ended (as FreezeChild).
bool ThawChild(pid_t pid);

}  // namespace test_support
