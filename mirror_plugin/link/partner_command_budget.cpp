/*
 * Keeps one deadline per thread, which the constructors replace and the destructors put back. The
 * objects must therefore end on the thread that made them and in reverse order of creation, as
 * scoped locals do. The static functions only read the deadline; waiting is up to the caller.
 */
#include "mirror_plugin/link/partner_command_budget.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace duplane {
namespace {

// The monotonic deadline of the thread's budget; 0 without one.
thread_local uint64_t t_deadline_ms = 0;

}  // namespace

PartnerCommandBudget::PartnerCommandBudget(uint32_t milliseconds)
    : previous_deadline_ms_(t_deadline_ms) {
  const uint64_t deadline = os::MonotonicMilliseconds() + milliseconds;
  // Zero means no outer budget and must not win the minimum. With an outer deadline of 5000, an
  // inner one of 8000 becomes 5000.
  t_deadline_ms = previous_deadline_ms_ == 0 ? deadline : std::min(previous_deadline_ms_, deadline);
}

PartnerCommandBudget::~PartnerCommandBudget() { t_deadline_ms = previous_deadline_ms_; }

PartnerCommandBudget::Lifted::Lifted() : saved_deadline_ms_(t_deadline_ms) { t_deadline_ms = 0; }

PartnerCommandBudget::Lifted::~Lifted() { t_deadline_ms = saved_deadline_ms_; }

PartnerCommandBudget::AtLeast::AtLeast(uint32_t milliseconds) : saved_deadline_ms_(t_deadline_ms) {
  const uint64_t now = os::MonotonicMilliseconds();
  // At 7000 with a deadline of 5000, 2000 more milliseconds make it 9000.
  if (t_deadline_ms != 0 && now >= t_deadline_ms) t_deadline_ms = now + milliseconds;
}

PartnerCommandBudget::AtLeast::~AtLeast() { t_deadline_ms = saved_deadline_ms_; }

uint32_t PartnerCommandBudget::CapMilliseconds(uint32_t limit_ms) {
  if (t_deadline_ms == 0) return limit_ms;
  const uint64_t now = os::MonotonicMilliseconds();
  // Tested first because the unsigned subtraction below would wrap.
  if (now >= t_deadline_ms) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(limit_ms, t_deadline_ms - now));
}

bool PartnerCommandBudget::RunOut() {
  constexpr uint32_t kSecondMs = 1000;
  return CapMilliseconds(kSecondMs) < kSecondMs;
}

uint32_t PartnerCommandBudget::CapSeconds(uint32_t timeout_seconds) {
  if (t_deadline_ms == 0) return timeout_seconds;
  // With 2500 ms left a time-out of 10 becomes 2; with 400 ms left it becomes 1.
  const uint32_t left_ms = CapMilliseconds(timeout_seconds * 1000);
  // Whole seconds, rounded down so that the budget holds, but at least one.
  return left_ms == 0 ? 0 : std::max<uint32_t>(1, left_ms / 1000);
}

}  // namespace duplane
