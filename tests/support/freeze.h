// Freezing a child process as a hung host freezes (SIGSTOP) and letting it go on (SIGCONT).
// kill() only queues the stop: on a loaded machine a thread of the child may still run for a
// while after it returns and answer what a test sends next, so a freeze returns only once every
// thread of the child has stopped.
#pragma once

#include <sys/types.h>

namespace test_support {

// Stops `pid`, a child of this process, and waits until the whole process has stopped. False
// when the signal could not be sent, `pid` is no child of this process, or it ended instead;
// false, signalling nothing, for an id that is no process's (0 or below: a ChildProcess that
// does not run gives -1, which kill() would take for every process of the machine).
bool FreezeChild(pid_t pid);

// Lets a frozen child go on; false when the signal could not be sent, and for an id that is no
// process's (0 or below) without signalling anything.
bool ThawChild(pid_t pid);

}  // namespace test_support
