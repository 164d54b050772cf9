// What a thread's partner commands may wait under a budget, and what a spent budget still
// gives what must reach a partner that answers.
#include "mirror_plugin/link/partner_command_budget.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/os/clock.h"

namespace duplane {
namespace {

TEST(PartnerCommandBudgetTest, AtLeastGivesASpentBudgetMoreAndLeavesTheOthersAsTheyAre) {
  struct Case {
    const char* name;
    std::optional<uint32_t> budget_ms;  // none: no budget on the thread
    uint32_t spent_ms;
    uint32_t inside_ms;  // what a 5 s command may wait inside AtLeast(1000)
    uint32_t after_ms;   // and after it
  };
  const Case cases[] = {
      {"no budget stays none", std::nullopt, 0, 5000, 5000},
      {"a budget not spent stays as it is", 3000, 2500, 500, 500},
      {"a spent budget gives a second more", 3000, 3000, 1000, 0},
      {"a budget spent long ago too", 3000, 60000, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::ManualClock clock;
    os::ScopedClockOverride on_manual_clock(clock);
    std::optional<PartnerCommandBudget> budget;
    if (c.budget_ms) budget.emplace(*c.budget_ms);
    clock.Advance(c.spent_ms);
    {
      const PartnerCommandBudget::AtLeast least(1000);
      EXPECT_EQ(PartnerCommandBudget::CapMilliseconds(5000), c.inside_ms);
    }
    EXPECT_EQ(PartnerCommandBudget::CapMilliseconds(5000), c.after_ms);
  }
}

// A budget has run out once less than the whole second a command is sent with is left: the
// waits before were cut to it.
TEST(PartnerCommandBudgetTest, ABudgetHasRunOutWithLessThanASecondLeft) {
  struct Case {
    const char* name;
    std::optional<uint32_t> budget_ms;
    uint32_t spent_ms;
    bool run_out;
  };
  const Case cases[] = {
      {"no budget never runs out", std::nullopt, 60000, false},
      {"a second left", 3000, 2000, false},
      {"less than a second left", 3000, 2001, true},
      {"spent", 3000, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::ManualClock clock;
    os::ScopedClockOverride on_manual_clock(clock);
    std::optional<PartnerCommandBudget> budget;
    if (c.budget_ms) budget.emplace(*c.budget_ms);
    clock.Advance(c.spent_ms);
    EXPECT_EQ(PartnerCommandBudget::RunOut(), c.run_out);
  }
}

}  // namespace
}  // namespace duplane
