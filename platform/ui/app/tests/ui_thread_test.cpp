/*
 * Checks the hand-over of work to the UI thread, the timer queue and message registration against
 * the running test application. The test body itself acts as the UI thread: nothing queued runs
 * until it pumps, through PumpUntil or ProcessPendingMessages. The timer tests put a manual clock
 * in place first, so time passes only when they advance it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/registered_messages.h"
#include "platform/ui/app/timer_queue.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

class UiThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

// The same name must give the same number within the process, and names that differ only in case
// count as different.
TEST_F(UiThreadTest, RegisteredMessagesAgreeByNameAndStayAboveFixedNumbers) {
  const uint32_t boot = RegisterWindowMessage("ENABLE_ISCSI_BOOT_FUNC");
  struct Case {
    const char* name;
    bool same_as_boot;
  };
  const Case cases[] = {{"ENABLE_ISCSI_BOOT_FUNC", true}, {"enable_iscsi_boot_func", false}, {"OTHER", false}};
  EXPECT_GE(boot, kFirstRegisteredMessage);
  for (const Case& c : cases) {
    EXPECT_EQ(RegisterWindowMessage(c.name) == boot, c.same_as_boot) << c.name;
  }
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

// The posts and the invokes share one queue, so the first invoke returns only after all 50 posted
// tasks have run.
TEST_F(UiThreadTest, WorkFromAWorkerRunsOnTheUiThreadInOrderAndInvokeWaitsAndRethrows) {
  std::vector<int> seen;
  std::atomic<bool> invoked_on_ui{false};
  std::atomic<bool> rethrown{false};
  testing::DoneFlag worker_done;
  os::Thread worker;
  worker.Start([&] {
    for (int i = 0; i < 50; ++i) PostToUiThread([&seen, i] { seen.push_back(i); });
    InvokeOnUiThread([&] { invoked_on_ui = IsUiThread(); });
    try {
      // The exception is thrown on the UI thread, stored in the promise and rethrown here on the
      // worker.
      InvokeOnUiThread([] { throw std::runtime_error("handler failed"); });
    } catch (const std::runtime_error&) {
      rethrown = true;
    }
    worker_done.Set();
    return 0u;
  });
  // Pump before joining: the worker blocks in InvokeOnUiThread until this thread runs its task, so
  // an earlier Join would never return.
  ASSERT_TRUE(testing::PumpUntil(worker_done));
  worker.Join(os::kInfinite);
  ProcessPendingMessages();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(invoked_on_ui);
  EXPECT_TRUE(rethrown);
}

TEST_F(UiThreadTest, TimersFireOncePerDueTimeOnTheCurrentClockWithoutMakingUpMissedPeriods) {
  os::ManualClock clock;
  // Must precede Set, which computes the first due time from the current clock.
  os::ScopedClockOverride use(clock);
  TimerQueue& timers = TimerQueue::Instance();
  int fast = 0;
  int slow = 0;
  timers.Set(7, 1, 100, [&] { ++fast; });
  timers.Set(7, 2, 250, [&] { ++slow; });
  struct Step {
    uint64_t advance_ms;
    int fast;
    int slow;
  };
  // 99 ms: nothing; 100: the fast one; a jump of 400: each once, not four times.
  const Step steps[] = {{99, 0, 0}, {1, 1, 0}, {400, 2, 1}, {99, 2, 1}, {1, 3, 1}};
  // The jump of 400 takes the clock from 100 to 500. Fast was due at 200 and slow at 250; both
  // fire once and are next due at 600 and 750, so 599 is quiet and 600 fires fast alone.
  for (const Step& step : steps) {
    clock.Advance(step.advance_ms);
    ProcessPendingMessages();
    EXPECT_EQ(fast, step.fast) << "after " << step.advance_ms;
    EXPECT_EQ(slow, step.slow) << "after " << step.advance_ms;
  }
  EXPECT_TRUE(timers.Kill(7, 1));
  EXPECT_FALSE(timers.Kill(7, 1));
  timers.Set(7, 2, 10, [&] { timers.Kill(7, 2); ++slow; });  // a handler may kill its own timer
  clock.Advance(1000);
  ProcessPendingMessages();
  EXPECT_EQ(fast, 3);
  EXPECT_EQ(slow, 2);
  EXPECT_FALSE(timers.IsSet(7, 2));
}

TEST_F(UiThreadTest, AZeroPeriodIsRaisedToTheMinimum) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  int fired = 0;
  TimerQueue::Instance().Set(8, 1, 0, [&] { ++fired; });
  clock.Advance(TimerQueue::kMinimumPeriodMs - 1);
  ProcessPendingMessages();
  EXPECT_EQ(fired, 0);
  clock.Advance(1);
  ProcessPendingMessages();
  EXPECT_EQ(fired, 1);
  // The queue outlives this test and the handler refers to a local, so the timer has to go before
  // the function returns.
  TimerQueue::Instance().KillAll(8);
}

}  // namespace
}  // namespace ui
