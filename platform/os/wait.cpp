// The waits of the layer. One process-wide lock guards the state of every waitable object and
// the list of blocked waits; each blocked wait sleeps on a condition variable of its own, linked
// to every object it waits on. A change that may signal an object wakes the waits linked to it,
// and they test their objects again under the lock. Under a clock that does not run by itself a
// timed wait sleeps until the clock is moved (which wakes it) instead of until a real deadline.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/os/error.h"
#include "platform/os/wait_registry.h"
#include "platform/os/waitable.h"

namespace os {

// One blocked wait.
struct Waiter {
  Waiter(const Clock& on, bool sleeps, std::optional<uint64_t> until)
      : clock(&on), sleep(sleeps), deadline(until) {}
  std::condition_variable wake;
  const Clock* clock;
  bool sleep;  // a Sleep: waits on no object, only for time to pass
  std::optional<uint64_t> deadline;  // on `clock`; none: no limit
  Waiter* previous = nullptr;  // in the list of blocked waits
  Waiter* next = nullptr;
};

// Links a blocked wait to one of its objects; the object's links form a doubly linked list.
struct WaitLink {
  Waiter* waiter = nullptr;
  WaitLink* previous = nullptr;
  WaitLink* next = nullptr;
};

namespace {

struct WaitState {
  std::mutex lock;
  Waiter* blocked = nullptr;                // every blocked wait
  std::condition_variable blocked_changed;  // a wait blocked or stopped blocking
};

WaitState& State() {
  // Never destroyed: detached threads may still signal while the process exits.
  static WaitState* const state = new WaitState;
  return *state;
}

// Which of the blocked waits on a clock a test counts.
enum class Counted {
  kEveryWait,
  kSleeps,
  // Sleeps whose deadline is still ahead: one the clock has passed was woken, and only has not
  // run yet to leave its Sleep.
  kSleepsStillDue,
  // Every wait whose deadline is still ahead, or that has none.
  kWaitsStillDue,
};

bool StillDue(const Waiter& waiter, const Clock& clock) {
  return !waiter.deadline || clock.MonotonicMilliseconds() < *waiter.deadline;
}

bool IsCounted(const Waiter& waiter, const Clock& clock, Counted counted) {
  if (waiter.clock != &clock) return false;
  switch (counted) {
    case Counted::kEveryWait:
      return true;
    case Counted::kSleeps:
      return waiter.sleep;
    case Counted::kSleepsStillDue:
      return waiter.sleep && StillDue(waiter, clock);
    case Counted::kWaitsStillDue:
      return StillDue(waiter, clock);
  }
  return false;
}

std::size_t CountBlockedOn(const WaitState& state, const Clock& clock, Counted counted) {
  std::size_t count = 0;
  for (const Waiter* waiter = state.blocked; waiter != nullptr; waiter = waiter->next) {
    if (IsCounted(*waiter, clock, counted)) ++count;
  }
  return count;
}

// True when the count was reached, false when `ended` was signalled first.
bool AwaitCount(const Clock& clock, std::size_t count, Counted counted, const Waitable* ended);

bool IsValidWaitList(std::span<Waitable* const> objects, WaitMode mode) {
  if (objects.empty() || objects.size() > kMaxWaitObjects) return false;
  if (std::find(objects.begin(), objects.end(), nullptr) != objects.end()) return false;
  if (mode == WaitMode::kAll) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      if (std::find(it + 1, objects.end(), *it) != objects.end()) return false;
    }
  }
  return true;
}

}  // namespace

// The access of the wait functions to the protected and private parts of Waitable.
struct WaitAccess {
  static bool IsSignalled(const Waitable& object) { return object.IsSignalled(); }
  static void Acquire(Waitable& object) { object.Acquire(); }

  static void Link(Waitable& object, WaitLink& link) {
    link.next = object.waits_;
    if (object.waits_ != nullptr) object.waits_->previous = &link;
    object.waits_ = &link;
  }

  static void Unlink(Waitable& object, WaitLink& link) {
    if (link.previous != nullptr) link.previous->next = link.next;
    else object.waits_ = link.next;
    if (link.next != nullptr) link.next->previous = link.previous;
  }

  static void WakeAll(const Waitable& object) {
    for (const WaitLink* link = object.waits_; link != nullptr; link = link->next) {
      link->waiter->wake.notify_one();
    }
  }

  // With the state lock held: the result of the wait when it can be satisfied now (and the
  // objects taken), else nullopt. An empty list is never satisfied (that is Sleep).
  static std::optional<uint32_t> TrySatisfy(std::span<Waitable* const> objects, WaitMode mode) {
    if (objects.empty()) return std::nullopt;
    if (mode == WaitMode::kAny) {
      for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalled()) {
          objects[i]->Acquire();
          return kWaitObject0 + static_cast<uint32_t>(i);
        }
      }
      return std::nullopt;
    }
    for (Waitable* object : objects) {
      if (!object->IsSignalled()) return std::nullopt;
    }
    for (Waitable* object : objects) object->Acquire();
    return kWaitObject0;
  }
};

namespace {

// Keeps a wait registered, on its objects and in the list of blocked waits, for its scope.
class BlockedWait {
 public:
  BlockedWait(WaitState& state, std::span<Waitable* const> objects, const Clock& clock,
              std::optional<uint64_t> deadline)
      : state_(state), objects_(objects), waiter_(clock, objects.empty(), deadline) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      links_[i].waiter = &waiter_;
      WaitAccess::Link(*objects_[i], links_[i]);
    }
    waiter_.next = state_.blocked;
    if (state_.blocked != nullptr) state_.blocked->previous = &waiter_;
    state_.blocked = &waiter_;
    state_.blocked_changed.notify_all();
  }

  ~BlockedWait() {
    for (std::size_t i = 0; i < objects_.size(); ++i) WaitAccess::Unlink(*objects_[i], links_[i]);
    if (waiter_.previous != nullptr) waiter_.previous->next = waiter_.next;
    else state_.blocked = waiter_.next;
    if (waiter_.next != nullptr) waiter_.next->previous = waiter_.previous;
    state_.blocked_changed.notify_all();
  }

  BlockedWait(const BlockedWait&) = delete;
  BlockedWait& operator=(const BlockedWait&) = delete;

  // Sleeps until woken, or at the latest until the deadline when the clock runs by itself.
  void Sleep(std::unique_lock<std::mutex>& lock) {
    const Clock& clock = *waiter_.clock;
    const std::optional<uint64_t>& deadline = waiter_.deadline;
    if (!deadline || !clock.RunsInRealTime()) {
      waiter_.wake.wait(lock);
      return;
    }
    const uint64_t now = clock.MonotonicMilliseconds();
    if (now >= *deadline) return;
    waiter_.wake.wait_for(lock, std::chrono::milliseconds{*deadline - now});
  }

 private:
  WaitState& state_;
  std::span<Waitable* const> objects_;
  Waiter waiter_;
  std::array<WaitLink, kMaxWaitObjects> links_;
};

// The one wait of the layer, until `deadline` of `clock` (none: no limit); `objects` was
// checked, and may be empty (a sleep).
uint32_t WaitUntil(std::span<Waitable* const> objects, WaitMode mode, const Clock& clock,
                   std::optional<uint64_t> deadline) {
  WaitState& state = State();
  std::unique_lock<std::mutex> lock(state.lock);
  if (auto satisfied = WaitAccess::TrySatisfy(objects, mode)) return *satisfied;
  // A test (a time-out of 0) or a deadline already passed returns without blocking.
  if (deadline && clock.MonotonicMilliseconds() >= *deadline) return kWaitTimeout;

  BlockedWait wait(state, objects, clock, deadline);
  for (;;) {
    // Read under the lock after registering: a clock moved before this point is seen here, one
    // moved later wakes the sleep below.
    if (deadline && clock.MonotonicMilliseconds() >= *deadline) return kWaitTimeout;
    wait.Sleep(lock);
    if (auto satisfied = WaitAccess::TrySatisfy(objects, mode)) return *satisfied;
  }
}

uint32_t Wait(std::span<Waitable* const> objects, WaitMode mode, uint32_t timeout_ms) {
  const Clock& clock = CurrentClock();
  std::optional<uint64_t> deadline;
  if (timeout_ms != kInfinite) deadline = clock.MonotonicMilliseconds() + timeout_ms;
  return WaitUntil(objects, mode, clock, deadline);
}

}  // namespace

Waitable::StateLock::StateLock() {
  State().lock.lock();
}

Waitable::StateLock::~StateLock() {
  State().lock.unlock();
}

void Waitable::WakeWaiters() {
  WaitAccess::WakeAll(*this);
  // A test may be waiting for its waiters to block unless this object ends first.
  State().blocked_changed.notify_all();
}

namespace {

bool AwaitCount(const Clock& clock, std::size_t count, Counted counted, const Waitable* ended) {
  WaitState& state = State();
  std::unique_lock<std::mutex> lock(state.lock);
  bool reached = false;
  state.blocked_changed.wait(lock, [&] {
    reached = CountBlockedOn(state, clock, counted) == count;
    return reached || (ended != nullptr && WaitAccess::IsSignalled(*ended));
  });
  return reached;
}

}  // namespace

uint32_t WaitForOne(Waitable& object, uint32_t timeout_ms) {
  Waitable* const objects[] = {&object};
  return Wait(objects, WaitMode::kAny, timeout_ms);
}

uint32_t WaitForOneUntil(Waitable& object, uint64_t deadline_ms) {
  Waitable* const objects[] = {&object};
  return WaitUntil(objects, WaitMode::kAny, CurrentClock(), deadline_ms);
}

uint32_t WaitForMany(std::span<Waitable* const> objects, WaitMode mode, uint32_t timeout_ms) {
  if (!IsValidWaitList(objects, mode)) {
    SetThreadError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  return Wait(objects, mode, timeout_ms);
}

uint32_t WaitForMany(std::initializer_list<Waitable*> objects, WaitMode mode,
                     uint32_t timeout_ms) {
  return WaitForMany(std::span<Waitable* const>(objects.begin(), objects.size()), mode,
                     timeout_ms);
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  Wait({}, WaitMode::kAny, milliseconds);
}

namespace wait_registry {

void WakeWaitersOn(const Clock& clock) {
  WaitState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  for (Waiter* waiter = state.blocked; waiter != nullptr; waiter = waiter->next) {
    if (waiter->clock == &clock) waiter->wake.notify_one();
  }
  // The sleeps still due are counted against the clock's reading, which just moved.
  state.blocked_changed.notify_all();
}

bool AwaitBlockedWaiters(const Clock& clock, std::size_t count, const Waitable* ended) {
  return AwaitCount(clock, count, Counted::kEveryWait, ended);
}

bool AwaitSleepers(const Clock& clock, std::size_t count, const Waitable* ended) {
  return AwaitCount(clock, count, Counted::kSleeps, ended);
}

bool AwaitSleepersStillDue(const Clock& clock, std::size_t count, const Waitable* ended) {
  return AwaitCount(clock, count, Counted::kSleepsStillDue, ended);
}

bool AwaitBlockedWaitersStillDue(const Clock& clock, std::size_t count, const Waitable* ended) {
  return AwaitCount(clock, count, Counted::kWaitsStillDue, ended);
}

}  // namespace wait_registry
}  // namespace os
