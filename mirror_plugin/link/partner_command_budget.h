// A limit on how long the calling thread's partner commands may wait in all: while a
// PartnerCommandBudget lives on a thread, each control command and synchronous write it sends
// waits at most what is left of the budget (never more than its own time-out), and none is sent
// once the budget is spent. The resend of a partner write that ran out and the failure
// resolution after it hold one, so that a decision about a partner that went silent comes within
// a bound however many exchanges it tries along silent paths. An inner budget ends no later
// than the outer one.
#pragma once

#include <cstdint>

namespace duplane {

class PartnerCommandBudget {
 public:
  explicit PartnerCommandBudget(uint32_t milliseconds);
  ~PartnerCommandBudget();
  PartnerCommandBudget(const PartnerCommandBudget&) = delete;
  PartnerCommandBudget& operator=(const PartnerCommandBudget&) = delete;

  // What a command of `timeout_seconds` may wait on this thread now, in whole seconds (at
  // least 1 while anything is left): `timeout_seconds` without a budget, 0 once it is spent.
  static uint32_t CapSeconds(uint32_t timeout_seconds);
  // The same in milliseconds for a wait of `limit_ms`.
  static uint32_t CapMilliseconds(uint32_t limit_ms);
  // Whether the thread's budget has less than a second left: a command's time-out is cut to
  // the whole seconds left, so the waits before ran into the budget, and a command sent now
  // would have its last second at most. Never without a budget.
  static bool RunOut();

  // No budget on the thread while it lives (the commands to partners that answer, which the
  // budgeted work sends on the way), the thread's budget again after it.
  class Lifted {
   public:
    Lifted();
    ~Lifted();
    Lifted(const Lifted&) = delete;
    Lifted& operator=(const Lifted&) = delete;

   private:
    uint64_t saved_deadline_ms_;
  };

  // While it lives, a budget on the thread that is spent gives `milliseconds` more (no budget
  // stays none, one not spent stays as it is), the thread's budget again after it: for what must
  // still reach a partner that answers once the budgeted work has waited long (a decision's
  // ping, the leave of a distributed section), without waiting out a silent one's time-out.
  class AtLeast {
   public:
    explicit AtLeast(uint32_t milliseconds);
    ~AtLeast();
    AtLeast(const AtLeast&) = delete;
    AtLeast& operator=(const AtLeast&) = delete;

   private:
    uint64_t saved_deadline_ms_;
  };

 private:
  uint64_t previous_deadline_ms_;
};

}  // namespace duplane
