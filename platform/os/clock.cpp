/*
 * Supplies time from the operating system or from a hand-moved clock, and keeps the pointer that
 * selects the current one. The free functions read through that pointer on each call, so an
 * override takes effect at the next reading. ManualClock holds its two times in atomics and leaves
 * the tracking and waking of blocked threads to the wait registry, passing itself as the key.
 */
#include "platform/os/clock.h"

#include "platform/os/wait_registry.h"

namespace os {
namespace {

// A function-local static is initialised on first use, so the slot is ready even for code that
// runs during static initialisation.
std::atomic<Clock*>& CurrentClockSlot() {
  static std::atomic<Clock*> slot{&SystemClock::Instance()};
  return slot;
}

}  // namespace

SystemClock& SystemClock::Instance() {
  // Never destroyed: threads may still read the clock while the process exits.
  static SystemClock* const instance = new SystemClock;
  return *instance;
}

uint64_t SystemClock::MonotonicMilliseconds() const {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

UtcTime SystemClock::UtcNow() const {
  return std::chrono::time_point_cast<FileTimeUnits>(std::chrono::system_clock::now());
}

ManualClock::ManualClock(uint64_t start_milliseconds, UtcTime start_utc)
    : monotonic_milliseconds_(start_milliseconds),
      utc_units_(start_utc.time_since_epoch().count()) {}

uint64_t ManualClock::MonotonicMilliseconds() const {
  return monotonic_milliseconds_.load();
}

UtcTime ManualClock::UtcNow() const {
  return UtcTime{FileTimeUnits{utc_units_.load()}};
}

void ManualClock::Advance(uint64_t milliseconds) {
  monotonic_milliseconds_.fetch_add(milliseconds);
  utc_units_.fetch_add(
      std::chrono::duration_cast<FileTimeUnits>(std::chrono::milliseconds{milliseconds}).count());
  // Comes after both counts have moved, so a woken waiter that reads the clock again finds the new
  // time; waking first could let it see the old one.
  wait_registry::WakeWaitersOn(*this);
}

void ManualClock::SetMonotonicMilliseconds(uint64_t milliseconds) {
  monotonic_milliseconds_.store(milliseconds);
  wait_registry::WakeWaitersOn(*this);
}

// Unlike the other two ways of moving this clock, this wakes no waiters.
void ManualClock::SetUtc(UtcTime utc) {
  utc_units_.store(utc.time_since_epoch().count());
}

void ManualClock::AwaitBlockedWaiters(std::size_t count) const {
  // The null argument means there is no object whose signal could end the wait early.
  wait_registry::AwaitBlockedWaiters(*this, count, nullptr);
}

void ManualClock::AwaitSleepers(std::size_t count) const {
  wait_registry::AwaitSleepers(*this, count, nullptr);
}

bool ManualClock::AwaitBlockedWaitersUnless(std::size_t count, const Waitable& ended) const {
  return wait_registry::AwaitBlockedWaiters(*this, count, &ended);
}

bool ManualClock::AwaitSleepersUnless(std::size_t count, const Waitable& ended) const {
  return wait_registry::AwaitSleepers(*this, count, &ended);
}

bool ManualClock::AwaitSleepersStillDueUnless(std::size_t count, const Waitable& ended) const {
  return wait_registry::AwaitSleepersStillDue(*this, count, &ended);
}

bool ManualClock::AwaitBlockedWaitersStillDueUnless(std::size_t count, const Waitable& ended) const {
  return wait_registry::AwaitBlockedWaitersStillDue(*this, count, &ended);
}

Clock& CurrentClock() {
  return *CurrentClockSlot().load();
}

// The exchange installs the new clock and fetches the old one in a single atomic step.
ScopedClockOverride::ScopedClockOverride(Clock& clock)
    : previous_(CurrentClockSlot().exchange(&clock)) {}

ScopedClockOverride::~ScopedClockOverride() {
  CurrentClockSlot().store(previous_);
}

uint32_t TickCount() {
  return CurrentClock().TickCount();
}

uint64_t MonotonicMilliseconds() {
  return CurrentClock().MonotonicMilliseconds();
}

UtcTime UtcNow() {
  return CurrentClock().UtcNow();
}

uint32_t TickElapsed(uint32_t last, uint32_t now) {
  // From 0xFFFFFFF0 to 0x10 this gives 0xF + 0x10 = 31, though 32 milliseconds passed; from
  // 0xFFFFFFFF to 0 it gives 0.
  if (now < last) return 0xFFFFFFFFu - last + now;
  return now - last;
}

}  // namespace os
