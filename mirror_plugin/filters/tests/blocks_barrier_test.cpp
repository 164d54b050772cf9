#include <gtest/gtest.h>

#include <atomic>

#include "mirror_plugin/filters/blocks_barrier.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

TEST(BlocksBarrier, OnlySerialisedRangesHoldIntersectingOnesBack) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  CBlocksBarrier barrier;
  const int write_a = 0, write_b = 0, sync = 0, late = 0;
  barrier.EnterBarrier(&write_a, 0, 100, false, false);
  barrier.EnterBarrier(&write_b, 50, 100, false, false);  // overlapping writes do not wait
  barrier.LeaveBarrier(&write_a);
  barrier.LeaveBarrier(&write_b);

  barrier.EnterBarrier(&sync, 100, 28, true, false);
  barrier.EnterBarrier(&write_a, 0, 100, false, false);  // touching, not intersecting
  std::atomic<bool> entered{false};
  os::Thread writer;
  ASSERT_EQ(writer.Start([&] {
    barrier.EnterBarrier(&late, 120, 8, false, false);
    entered = true;
    return 0u;
  }),
            os::kErrorSuccess);
  clock.AwaitBlockedWaiters(1);
  clock.Advance(50);  // polls again and still finds the serialised range
  clock.AwaitBlockedWaiters(1);
  EXPECT_FALSE(entered.load());
  barrier.LeaveBarrier(&sync);
  clock.Advance(50);
  ASSERT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(barrier.size(), 2u);
}

}  // namespace
}  // namespace duplane
