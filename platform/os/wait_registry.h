#pragma once

// Inside the operating-system layer only: what the manual clock needs of the waits.

#include <cstddef>

namespace os {

class Clock;
class Waitable;

namespace wait_registry {

// Wakes every thread blocked in a wait that runs on `clock`, so that it reads the clock again.
void WakeWaitersOn(const Clock& clock);

// Blocks until exactly `count` threads are blocked in waits that run on `clock` (true), or until
// `ended` (when given) is signalled first (false).
bool AwaitBlockedWaiters(const Clock& clock, std::size_t count, const Waitable* ended);

// The same for the threads blocked in Sleep on `clock`.
bool AwaitSleepers(const Clock& clock, std::size_t count, const Waitable* ended);

// The same for the threads blocked in Sleep on `clock` whose deadline it has not reached.
bool AwaitSleepersStillDue(const Clock& clock, std::size_t count, const Waitable* ended);

// The same for every wait on `clock` whose deadline it has not reached (or that has none).
bool AwaitBlockedWaitersStillDue(const Clock& clock, std::size_t count, const Waitable* ended);

}  // namespace wait_registry
}  // namespace os
