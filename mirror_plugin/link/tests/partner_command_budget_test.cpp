// What a thread's partner commands may wait under a budget, and what a spent budget still
// gives what must reach a partner that answers.
#include "mirror_plugin/link/partner_command_budget.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/os/clock.h"

namespace duplane {
namespace {

// A budget has run out once less than the whole second a command is sent with is left (the
// waits before were cut to it); AtLeast gives one that is spent a second more.
TEST(PartnerCommandBudgetTest, ABudgetRunsOutBelowASecondAndAtLeastGivesASpentOneMore) {
  struct Case {
    const char* name;
    std::optional<uint32_t> budget_ms;  // none: no budget on the thread
    uint32_t spent_ms;
    bool run_out;
    uint32_t inside_ms;  // what a 5 s command may wait inside AtLeast(1000)
    uint32_t after_ms;   // and after it
  };
  const Case cases[] = {
      {"no budget stays none", std::nullopt, 60000, false, 5000, 5000},
      {"a budget with a second left", 3000, 2000, false, 1000, 1000},
      {"a budget not spent stays as it is", 3000, 2500, true, 500, 500},
      {"a spent budget gives a second more", 3000, 3000, true, 1000, 0},
      {"a budget spent long ago too", 3000, 60000, true, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::ManualClock clock;
    os::ScopedClockOverride on_manual_clock(clock);
    std::optional<PartnerCommandBudget> budget;
    if (c.budget_ms) budget.emplace(*c.budget_ms);
    clock.Advance(c.spent_ms);
    EXPECT_EQ(PartnerCommandBudget::RunOut(), c.run_out);
    {
      const PartnerCommandBudget::AtLeast least(1000);
      EXPECT_EQ(PartnerCommandBudget::CapMilliseconds(5000), c.inside_ms);
    }
    EXPECT_EQ(PartnerCommandBudget::CapMilliseconds(5000), c.after_ms);
  }
}

}  // namespace
}  // namespace duplane
