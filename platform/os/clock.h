#pragma once

// The clocks of the suite: the 32-bit millisecond tick that interval checks are written against,
// a 64-bit monotonic millisecond count and UTC now, behind one interface so that tests can put a
// ManualClock in place of the system's. Every time-out of this layer (waits, Sleep, joins) runs
// on the process-wide current clock, so under a ManualClock a test moves time on by hand and
// never sleeps.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/os/time.h"

namespace os {

// A time-out that never expires.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A source of time. Implementations are safe to read from any thread.
class Waitable;

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds from an arbitrary start; never goes back while the clock runs by itself.
  virtual uint64_t MonotonicMilliseconds() const = 0;

  // The current UTC time (may jump when the wall clock is set).
  virtual UtcTime UtcNow() const = 0;

  // True when time moves on by itself, so that a wait must wake at its deadline in real time;
  // false when it moves only through calls that wake the waiters themselves (ManualClock).
  virtual bool RunsInRealTime() const = 0;

  // The 32-bit millisecond tick: the low 32 bits of MonotonicMilliseconds(), so it wraps to 0
  // after 0xFFFFFFFF. Compare two ticks with TickElapsed.
  uint32_t TickCount() const { return static_cast<uint32_t>(MonotonicMilliseconds()); }
};

// The operating system's clocks: the monotonic count of the machine's steady clock and the
// system's UTC time. One process-wide instance.
class SystemClock final : public Clock {
 public:
  static SystemClock& Instance();

  uint64_t MonotonicMilliseconds() const override;
  UtcTime UtcNow() const override;
  bool RunsInRealTime() const override { return true; }

 private:
  SystemClock() = default;
};

// A clock that stands still until a test moves it. Moving it wakes every wait that runs on it,
// so a waiter whose deadline has passed returns with its time-out. Safe to use from any thread;
// it must outlive every wait that runs on it.
class ManualClock final : public Clock {
 public:
  static constexpr uint64_t kDefaultStartMilliseconds = 1'000'000;
  static constexpr UtcTime kDefaultStartUtc{
      std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}};

  explicit ManualClock(uint64_t start_milliseconds = kDefaultStartMilliseconds,
                       UtcTime start_utc = kDefaultStartUtc);
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  uint64_t MonotonicMilliseconds() const override;
  UtcTime UtcNow() const override;
  bool RunsInRealTime() const override { return false; }

  // Moves both the monotonic count and UTC time on by `milliseconds`.
  void Advance(uint64_t milliseconds);

  // Sets the monotonic count (and so the tick), for instance just below a tick wrap.
  void SetMonotonicMilliseconds(uint64_t milliseconds);

  // Sets UTC time alone, as when the wall clock is changed; the monotonic count stays.
  void SetUtc(UtcTime utc);

  // Blocks until exactly `count` threads are blocked in waits of this layer (WaitForOne,
  // WaitForMany, Sleep, Thread::Join) that run on this clock, so that a test knows its waiters
  // are in place before it signals them or moves the clock.
  void AwaitBlockedWaiters(std::size_t count) const;

  // Blocks until exactly `count` threads are blocked in Sleep on this clock, the waits on
  // objects aside: a poller between two polls is known to wait for the clock alone even while
  // other threads wait on it for answers of their own.
  void AwaitSleepers(std::size_t count) const;

  // The same two, but they give up when `ended` is signalled first (a thread that has ended, an
  // event the code under test sets when it is done), so that a test whose waiter never comes
  // fails instead of hanging: true when the count was reached, false when `ended` came first.
  bool AwaitBlockedWaitersUnless(std::size_t count, const Waitable& ended) const;
  bool AwaitSleepersUnless(std::size_t count, const Waitable& ended) const;

  // AwaitSleepersUnless, leaving out the sleepers whose deadline the clock has passed: moving
  // the clock wakes them, but each counts as blocked until its thread has run, which on a
  // loaded machine can be long after. A test that moves the clock each time its sleeper sleeps
  // waits here for the sleeper's next sleep, and so moves time on no faster than the sleeper
  // runs.
  bool AwaitSleepersStillDueUnless(std::size_t count, const Waitable& ended) const;
  // The same for every wait of this layer on the clock (AwaitBlockedWaitersUnless without the
  // waits whose deadline the clock has passed): a test that moves the clock sees whether a
  // waiter is still held, or only has not run yet to return with its time-out.
  bool AwaitBlockedWaitersStillDueUnless(std::size_t count, const Waitable& ended) const;

 private:
  std::atomic<uint64_t> monotonic_milliseconds_;
  std::atomic<int64_t> utc_units_;  // UtcTime's count of FILETIME units since 1970
};

// The process-wide current clock: the SystemClock unless a ScopedClockOverride is in force.
Clock& CurrentClock();

// Makes `clock` the current clock for its lifetime and restores the previous one afterwards.
// Meant for tests: install it before the threads that wait on it start, and keep `clock` alive
// until they are done. Overrides nest; undo them in reverse order.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(Clock& clock);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  Clock* previous_;
};

// Readings of the current clock.
uint32_t TickCount();
uint64_t MonotonicMilliseconds();
UtcTime UtcNow();

// Milliseconds between two readings of the 32-bit tick. When `now` is below `last` the tick has
// wrapped and the result is 0xFFFFFFFF - last + now, the rule every interval check of the suite
// is written against (one millisecond short of the modular difference; callers rely on it being
// the same everywhere).
uint32_t TickElapsed(uint32_t last, uint32_t now);

// Blocks the calling thread for `milliseconds` of the current clock; 0 only yields the processor
// and kInfinite never returns.
void Sleep(uint32_t milliseconds);

}  // namespace os
