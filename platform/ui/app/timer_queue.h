#pragma once

// The timers of windows: periodic, by owner and id, firing on the UI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace ui {

// The process's window timers. Each timer belongs to an owner (a window handle) and has an id;
// setting a timer that exists restarts it with the new period. A due timer fires once however
// late it is (missed periods are not made up) and is then due again one period after the
// moment it fired, as window timers are. Time is read from the process's current os clock
// (platform/os/clock.h), so a test that installs a manual clock makes timers fire by advancing
// it and calling ProcessPendingMessages, without waiting. UI thread only; not copyable.
class TimerQueue {
 public:
  using Fire = std::function<void()>;

  // The shortest period; shorter ones (0 included) are raised to it.
  static constexpr uint32_t kMinimumPeriodMs = 10;

  static TimerQueue& Instance();

  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // Starts or restarts the timer (owner, id); `fire` runs each time it is due.
  void Set(uint64_t owner, uintptr_t id, uint32_t period_ms, Fire fire);

  // Stops a timer; false when it did not exist.
  bool Kill(uint64_t owner, uintptr_t id);

  // Stops every timer of an owner (its window was destroyed).
  void KillAll(uint64_t owner);

  bool IsSet(uint64_t owner, uintptr_t id) const;

  // Fires every timer that is due now, each once, in the order of their due times; returns
  // how many fired. A timer killed or reset by an earlier one in the same round is skipped.
  int FireDue();

  // Drops every timer (the application ends).
  void Clear();

 private:
  TimerQueue() = default;
  struct Timer {
    uint32_t period_ms = 0;
    uint64_t due_ms = 0;
    uint64_t generation = 0;
    Fire fire;
  };
  void ScheduleWakeup();

  std::map<std::pair<uint64_t, uintptr_t>, Timer> timers_;
  uint64_t next_generation_ = 1;
};

}  // namespace ui
