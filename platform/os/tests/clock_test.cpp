#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace {

struct TickCase {
  uint32_t last;
  uint32_t now;
  uint32_t elapsed;
};

TEST(TickElapsedTest, FollowsTheWrapRule) {
  const TickCase cases[] = {
      {0, 0, 0},
      {1000, 1500, 500},
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
      // Wrapped: 0xFFFFFFFF - last + now, one short of the modular difference.
      {0xFFFFFFFFu, 0, 0},
      {0xFFFFFFFFu, 5, 5},
      {0xFFFFFF00u, 0x10u, 0x10Fu},
      {1, 0, 0xFFFFFFFEu},
  };
  for (const TickCase& c : cases) {
    EXPECT_EQ(os::TickElapsed(c.last, c.now), c.elapsed) << "last=" << c.last << " now=" << c.now;
  }
}

TEST(ManualClockTest, TickIsTheLowHalfOfTheMonotonicCountAndWraps) {
  os::ManualClock clock(0xFFFFFFF0ull);
  EXPECT_EQ(clock.TickCount(), 0xFFFFFFF0u);
  const uint32_t before = clock.TickCount();
  clock.Advance(0x20);
  EXPECT_EQ(clock.MonotonicMilliseconds(), 0x100000010ull);
  EXPECT_EQ(clock.TickCount(), 0x10u);
  EXPECT_EQ(os::TickElapsed(before, clock.TickCount()), 0x1Fu);
}

TEST(ManualClockTest, AdvanceMovesUtcWhileSetUtcLeavesTheMonotonicCount) {
  os::ManualClock clock(5000, os::FromUnixSeconds(1'000'000));
  clock.Advance(1500);
  EXPECT_EQ(clock.MonotonicMilliseconds(), 6500u);
  EXPECT_EQ(os::ToUnixMilliseconds(clock.UtcNow()), 1'000'001'500);

  clock.SetUtc(os::FromUnixSeconds(42));
  EXPECT_EQ(os::ToUnixSeconds(clock.UtcNow()), 42);
  EXPECT_EQ(clock.MonotonicMilliseconds(), 6500u);
}

TEST(CurrentClockTest, OverridesNestAndRestoreTheSystemClock) {
  EXPECT_EQ(&os::CurrentClock(), &os::SystemClock::Instance());
  os::ManualClock outer(100);
  {
    os::ScopedClockOverride use_outer(outer);
    EXPECT_EQ(os::MonotonicMilliseconds(), 100u);
    os::ManualClock inner(7);
    {
      os::ScopedClockOverride use_inner(inner);
      EXPECT_EQ(os::TickCount(), 7u);
    }
    EXPECT_EQ(&os::CurrentClock(), &outer);
  }
  EXPECT_EQ(&os::CurrentClock(), &os::SystemClock::Instance());
}

TEST(SystemClockTest, ReadsTheMachinesClocks) {
  const os::SystemClock& clock = os::SystemClock::Instance();
  const uint64_t first = clock.MonotonicMilliseconds();
  EXPECT_GE(clock.MonotonicMilliseconds(), first);
  EXPECT_NEAR(static_cast<double>(os::ToUnixSeconds(clock.UtcNow())),
              static_cast<double>(std::time(nullptr)), 2.0);
}

// Sleep runs on the current clock: under a ManualClock it returns when the clock has been moved
// past its time, not before.
TEST(SleepTest, EndsWhenTheManualClockPassesItsTime) {
  os::ManualClock clock(10'000);
  os::ScopedClockOverride use(clock);
  os::Thread sleeper;
  uint32_t woke_at = 0;
  ASSERT_EQ(sleeper.Start([&] {
    os::Sleep(500);
    woke_at = os::TickCount();
    return 0u;
  }), os::kErrorSuccess);

  clock.AwaitBlockedWaiters(1);
  clock.Advance(499);
  clock.AwaitBlockedWaiters(1);
  EXPECT_TRUE(sleeper.IsRunning());
  clock.Advance(1);
  ASSERT_EQ(sleeper.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(woke_at, 10'500u);
}

// A deadline worked out before the clock moved still ends the wait on time: the wait does not
// start its count afresh when it begins.
TEST(WaitUntilTest, ADeadlineTheClockPassedBeforeTheWaitBeganEndsItAtOnce) {
  os::ManualClock clock(10'000);
  os::ScopedClockOverride use(clock);
  os::Event never(os::EventReset::kManual, false);
  const uint64_t deadline = clock.MonotonicMilliseconds() + 1000;
  clock.Advance(1000);
  EXPECT_EQ(os::WaitForOneUntil(never, deadline), os::kWaitTimeout);

  os::Thread waiter;
  uint64_t woke_at = 0;
  ASSERT_EQ(waiter.Start([&] {
    const uint32_t outcome = os::WaitForOneUntil(never, deadline + 500);
    woke_at = os::MonotonicMilliseconds();
    return outcome;
  }), os::kErrorSuccess);
  clock.AwaitBlockedWaiters(1);
  clock.Advance(499);
  clock.AwaitBlockedWaiters(1);
  clock.Advance(1);
  ASSERT_EQ(waiter.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(waiter.ExitCode(), os::kWaitTimeout);
  EXPECT_EQ(woke_at, 11'500u);

  os::Event set(os::EventReset::kManual, true);
  EXPECT_EQ(os::WaitForOneUntil(set, deadline), os::kWaitObject0);  // signalled wins over late
}

// A sleeper is told apart from a thread that waits on an object with a time-out of its own.
TEST(SleepTest, TheSleepersOfAManualClockAreCountedApartFromOtherWaits) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  os::Event answer(os::EventReset::kManual, false);
  os::Thread waiting;
  ASSERT_EQ(waiting.Start([&] { return os::WaitForOne(answer, 30'000); }), os::kErrorSuccess);
  clock.AwaitBlockedWaiters(1);
  os::Thread sleeper;
  ASSERT_EQ(sleeper.Start([&] {
    os::Sleep(1000);
    return 0u;
  }), os::kErrorSuccess);
  clock.AwaitSleepers(1);
  clock.AwaitBlockedWaiters(2);
  clock.Advance(1000);
  ASSERT_EQ(sleeper.Join(os::kInfinite), os::kWaitObject0);
  clock.AwaitSleepers(0);
  EXPECT_TRUE(waiting.IsRunning());
  answer.Set();
  ASSERT_EQ(waiting.Join(os::kInfinite), os::kWaitObject0);
}

// A waiter that never comes is told by the thread that ends instead, so a test can fail on it.
TEST(SleepTest, AWaitForSleepersGivesUpWhenTheThreadEndsFirst) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  os::Thread quick;
  ASSERT_EQ(quick.Start([] { return 0u; }), os::kErrorSuccess);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, quick));
  EXPECT_FALSE(clock.AwaitBlockedWaitersUnless(1, quick));
  os::Thread sleeper;
  ASSERT_EQ(sleeper.Start([] {
    os::Sleep(1000);
    return 0u;
  }), os::kErrorSuccess);
  EXPECT_TRUE(clock.AwaitSleepersUnless(1, sleeper));
  clock.Advance(1000);
  ASSERT_EQ(sleeper.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, sleeper));
}

// A sleeper the clock woke counts as asleep until its thread has run; the wait for the sleepers
// still due leaves it out, so a test that moves the clock once per sleep moves it exactly once
// for each, however late the machine runs the sleeper.
TEST(SleepTest, AWaitForSleepersStillDueLeavesOutASleeperTheClockHasWoken) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  constexpr int kSleeps = 200;
  std::vector<uint64_t> woke_at;
  os::Thread sleeper;
  ASSERT_EQ(sleeper.Start([&] {
    for (int i = 0; i < kSleeps; ++i) {
      os::Sleep(10);
      woke_at.push_back(os::MonotonicMilliseconds());
    }
    return 0u;
  }), os::kErrorSuccess);
  const uint64_t start = clock.MonotonicMilliseconds();
  int moves = 0;
  while (clock.AwaitSleepersStillDueUnless(1, sleeper)) {
    clock.Advance(10);
    ++moves;
    if (moves > kSleeps) {
      ADD_FAILURE() << "the clock was moved more often than the sleeper slept";
      break;
    }
  }
  // Counted past its sleeps, the clock left the sleeper behind: it is let run to its end.
  while (sleeper.Join(0) == os::kWaitTimeout) clock.Advance(10);
  EXPECT_EQ(moves, kSleeps);
  ASSERT_EQ(woke_at.size(), static_cast<size_t>(kSleeps));
  for (int i = 0; i < kSleeps; ++i) {
    EXPECT_EQ(woke_at[i], start + 10u * (i + 1)) << "sleep " << i;
  }
}

// The same for waits on an object with a time-out: one whose time-out the clock has passed is
// left out while its thread has still to run to return.
TEST(WaitUntilTest, AWaitForWaitersStillDueLeavesOutAWaitTheClockHasPassed) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  constexpr int kWaits = 200;
  os::Event never(os::EventReset::kManual, false);
  int timed_out = 0;
  os::Thread waiter;
  ASSERT_EQ(waiter.Start([&] {
    for (int i = 0; i < kWaits; ++i) timed_out += os::WaitForOne(never, 10) == os::kWaitTimeout;
    return 0u;
  }), os::kErrorSuccess);
  int moves = 0;
  while (clock.AwaitBlockedWaitersStillDueUnless(1, waiter)) {
    clock.Advance(10);
    ++moves;
    if (moves > kWaits) {
      ADD_FAILURE() << "the clock was moved more often than the waiter waited";
      break;
    }
  }
  while (waiter.Join(0) == os::kWaitTimeout) clock.Advance(10);
  EXPECT_EQ(moves, kWaits);
  EXPECT_EQ(timed_out, kWaits);
}

}  // namespace
