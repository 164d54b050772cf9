// Threads in apartments for tests: a body run on new threads that each initialise COM in the
// model asked for, while the calling thread waits for them serving the calls carried to its own
// apartment (so that its objects answer them).
#pragma once

#include <functional>

#include "platform/com/types.h"

namespace com::testing {

// `model` is COINIT_MULTITHREADED or COINIT_APARTMENTTHREADED; `body` gets the thread's index
// (0 to count - 1). Returns once every thread has ended, a failed test when one could not start.
void RunOnThreads(int count, DWORD model, const std::function<void(int index)>& body);

}  // namespace com::testing
