// ScopeGuard: undoes a step when a function leaves before it is committed. Its action runs once
// at the end of the scope unless the guard was dismissed. The kinds the device uses are made by
// the functions below; any callable serves for the rest. One owner.
#pragma once

#include <utility>

namespace duplane {

template <typename Action>
class ScopeGuard {
 public:
  explicit ScopeGuard(Action action) : action_(std::move(action)) {}
  ScopeGuard(ScopeGuard&& other) noexcept
      : dismissed_(other.dismissed_), action_(std::move(other.action_)) {
    other.dismissed_ = true;
  }
  ~ScopeGuard() {
    if (!dismissed_) action_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ScopeGuard& operator=(ScopeGuard&&) = delete;

  void Dismiss() { dismissed_ = true; }

 private:
  bool dismissed_ = false;
  Action action_;
};

// A call guard: `function`(`argument`) at exit (for instance freeing a buffer).
template <typename Function, typename Argument>
auto MakeCallGuard(Function function, Argument argument) {
  return ScopeGuard([function, argument] { function(argument); });
}

// An owned-object guard: deletes what `*pointer` holds at exit and clears it (an XML object
// held through a pointer, for instance).
template <typename Object>
auto MakeDeleteGuard(Object** pointer) {
  return ScopeGuard([pointer] {
    delete *pointer;
    *pointer = nullptr;
  });
}

// A node guard: takes an element that was just added out of its document again.
template <typename Reference>
auto MakeNodeGuard(Reference& node) {
  return ScopeGuard([&node] { node.Remove(); });
}

// A barrier guard: leaves the block barrier that `block` entered.
template <typename Barrier>
auto MakeBarrierGuard(Barrier& barrier, const void* block) {
  return ScopeGuard([&barrier, block] { barrier.LeaveBarrier(block); });
}

}  // namespace duplane
