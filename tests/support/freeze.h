// Freezing a child process as a hung host freezes (SIGSTOP) and letting it go on (SIGCONT).
// kill() only queues the stop: on a loaded machine a thread of the child may still run for a
// while after it returns and answer what a test sends next, so a freeze returns only once every
// thread of the child has stopped.
#pragma once

#include <sys/types.h>

namespace test_support {

// Stops `pid`, a child of this process, and waits until the whole process has stopped. False
// when the signal could not be sent, `pid` is no child of this process, or it ended instead.
bool FreezeChild(pid_t pid);

// Lets a frozen child go on; false when the signal could not be sent.
bool ThawChild(pid_t pid);

}  // namespace test_support
