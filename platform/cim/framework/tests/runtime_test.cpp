// The small run-time services: atomics with compare-and-exchange, pauses on the injectable
// clock, and the unload permission.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/cim/framework/atomic.h"
#include "platform/cim/framework/cimom.h"
#include "platform/cim/framework/time.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace cimple {
namespace {

// Follows one counter through 1, 2, 1, 0: the first Atomic_dec_and_test leaves 1 and answers
// false, the second reaches 0 and answers true. The refused swap must leave the value as it was,
// which the Atomic_get after it checks.
TEST(AtomicTest, CountsAndCompareAndSwap) {
  Atomic a;
  Atomic_create(&a, 1);
  Atomic_inc(&a);
  EXPECT_EQ(Atomic_get(&a), 2);
  EXPECT_FALSE(Atomic_dec_and_test(&a));
  EXPECT_TRUE(Atomic_dec_and_test(&a));
  EXPECT_FALSE(Atomic_compare_and_swap(&a, 1, 5)) << "holds 0, not 1";
  EXPECT_EQ(Atomic_get(&a), 0);
  EXPECT_TRUE(Atomic_compare_and_swap(&a, 0, 1));
  EXPECT_EQ(Atomic_get(&a), 1);
  Atomic_dec(&a);
  Atomic_set(&a, -4);
  EXPECT_EQ(Atomic_get(&a), -4);
}

TEST(AtomicTest, CompareAndSwapLetsExactlyOneThreadIn) {
  Atomic gate;
  std::atomic<int> winners{0};
  os::Thread threads[4];
  for (os::Thread& t : threads) {
    t.Start([&] {
      // The threads race for the same change from 0 to 1. Once one has made it, the others find 1
      // and are refused, so the sum of winners is 1 whatever the scheduling.
      if (Atomic_compare_and_swap(&gate, 0, 1)) ++winners;
      return 0u;
    });
  }
  for (os::Thread& t : threads) t.Join(os::kInfinite);
  EXPECT_EQ(winners.load(), 1);
}

TEST(TimeTest, SleepRunsOnTheCurrentClock) {
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  std::atomic<bool> woke{false};
  os::Thread sleeper;
  sleeper.Start([&] {
    Time::sleep(30 * Time::SEC);
    woke = true;
    return 0u;
  });
  // The sleeper has to be waiting on the manual clock before time moves; otherwise its 30 s could
  // start after the first advance and the counts below would not hold.
  clock.AwaitBlockedWaiters(1);
  // 30 s is 30,000 ms, so 29,999 stops one millisecond short and the next advance of 1 completes
  // the pause.
  clock.Advance(29'999);
  EXPECT_FALSE(woke.load());
  clock.Advance(1);
  EXPECT_EQ(sleeper.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(woke.load());
  uint64_t before = Time::now();
  clock.Advance(100);
  EXPECT_EQ(Time::now() - before, 100 * Time::MSEC);
}

TEST(CimomTest, UnloadPermissionFollowsTheLastWord) {
  EXPECT_TRUE(cimom::unload_allowed());
  cimom::allow_unload(false);
  EXPECT_FALSE(cimom::unload_allowed());
  cimom::allow_unload(true);
  EXPECT_TRUE(cimom::unload_allowed());
}

}  // namespace
}  // namespace cimple
