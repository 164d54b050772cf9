#pragma once

// Inside the operating-system layer only: what the manual clock needs of the waits.

#include <cstddef>

namespace os {

class Clock;

namespace wait_registry {

// Wakes every thread blocked in a wait that runs on `clock`, so that it reads the clock again.
void WakeWaitersOn(const Clock& clock);

// Blocks until exactly `count` threads are blocked in waits that run on `clock`.
void AwaitBlockedWaiters(const Clock& clock, std::size_t count);

// Blocks until exactly `count` threads are blocked in Sleep on `clock`.
void AwaitSleepers(const Clock& clock, std::size_t count);

}  // namespace wait_registry
}  // namespace os
