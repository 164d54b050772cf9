/*
 * Keeps the timers in a map by owner and id, each with an absolute due time. Set and FireDue end
 * by asking the native layer for a wakeup at the earliest due time, and FireDue runs what is due
 * by then. Handlers may change the map while a round is under way, so a round works from a
 * snapshot and checks each entry again before firing it.
 */
#include "platform/ui/app/timer_queue.h"

#include <algorithm>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/app/native.h"

namespace ui {

namespace {
uint64_t NowMs() { return os::CurrentClock().MonotonicMilliseconds(); }
}  // namespace

TimerQueue& TimerQueue::Instance() {
  static TimerQueue queue;
  return queue;
}

void TimerQueue::Set(uint64_t owner, uintptr_t id, uint32_t period_ms, Fire fire) {
  Timer& timer = timers_[{owner, id}];
  timer.period_ms = std::max(period_ms, kMinimumPeriodMs);
  timer.due_ms = NowMs() + timer.period_ms;
  // A new generation on each Set lets a round under way tell a restarted timer from the one it
  // noted.
  timer.generation = next_generation_++;
  timer.fire = std::move(fire);
  ScheduleWakeup();
}

bool TimerQueue::Kill(uint64_t owner, uintptr_t id) { return timers_.erase({owner, id}) > 0; }

void TimerQueue::KillAll(uint64_t owner) {
  std::erase_if(timers_, [owner](const auto& entry) { return entry.first.first == owner; });
}

bool TimerQueue::IsSet(uint64_t owner, uintptr_t id) const { return timers_.contains({owner, id}); }

int TimerQueue::FireDue() {
  const uint64_t now = NowMs();
  struct Due {
    std::pair<uint64_t, uintptr_t> key;
    uint64_t due_ms;
    uint64_t generation;
  };
  std::vector<Due> due;
  for (const auto& [key, timer] : timers_) {
    if (timer.due_ms <= now) due.push_back({key, timer.due_ms, timer.generation});
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    // Equal due times fire in the order in which the timers were last set.
    return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.generation < b.generation;
  });
  int fired = 0;
  for (const Due& entry : due) {
    auto found = timers_.find(entry.key);
    if (found == timers_.end() || found->second.generation != entry.generation) continue;
    // Counted from the round's start, not from the old due time: due at 200 with period 100 but
    // fired at 500 gives 600. It is written before the handler runs, as the handler may erase the
    // entry.
    found->second.due_ms = now + found->second.period_ms;
    Fire fire = found->second.fire;  // the handler may kill or reset its own timer
    ++fired;
    fire();
  }
  ScheduleWakeup();
  return fired;
}

void TimerQueue::Clear() { timers_.clear(); }

void TimerQueue::ScheduleWakeup() {
  if (timers_.empty()) return;
  uint64_t next = UINT64_MAX;
  for (const auto& [key, timer] : timers_) next = std::min(next, timer.due_ms);
  const uint64_t now = NowMs();
  // An overdue timer asks for 0; the unsigned subtraction would wrap to a huge delay.
  native::ScheduleTimerWakeup(next > now ? next - now : 0);
}

}  // namespace ui
