#include "platform/os/sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/os/thread.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Waits run on a ManualClock, so time-outs expire only when a test moves the clock. A waiter
// thread exits with the result of its wait.
class WaitTest : public ::testing::Test {
 protected:
  void StartWaiter(std::vector<os::Waitable*> objects, os::WaitMode mode, uint32_t timeout_ms) {
    os::Thread& thread = waiters_.emplace_back();
    ASSERT_EQ(thread.Start([=] { return os::WaitForMany(objects, mode, timeout_ms); }),
              os::kErrorSuccess);
  }

  // The results of every waiter, in the order they were started, once all have ended.
  std::vector<uint32_t> Results() {
    std::vector<uint32_t> results;
    for (os::Thread& thread : waiters_) {
      EXPECT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
      results.push_back(thread.ExitCode().value_or(0xDEADu));
    }
    return results;
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_clock_{clock_};
  std::deque<os::Thread> waiters_;
};

TEST_F(WaitTest, TimedWaitEndsOnlyWhenTheClockPassesItsDeadline) {
  os::Event event(os::EventReset::kManual, false);
  StartWaiter({&event}, os::WaitMode::kAny, 1000);
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(999);
  clock_.AwaitBlockedWaiters(1);
  EXPECT_TRUE(waiters_.front().IsRunning());
  clock_.Advance(1);
  EXPECT_THAT(Results(), ElementsAre(os::kWaitTimeout));
}

TEST_F(WaitTest, SignalBeforeTheDeadlineEndsTheWait) {
  os::Event event(os::EventReset::kAuto, false);
  StartWaiter({&event}, os::WaitMode::kAny, 1000);
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(500);
  event.Set();
  EXPECT_THAT(Results(), ElementsAre(os::kWaitObject0));
  EXPECT_FALSE(event.IsSet()) << "the satisfied wait resets an auto-reset event";
}

TEST_F(WaitTest, ZeroTimeOutTestsTheObjectWithoutBlocking) {
  struct Case {
    os::EventReset reset;
    bool set;
    uint32_t result;
    bool set_after;
  };
  const Case cases[] = {
      {os::EventReset::kAuto, false, os::kWaitTimeout, false},
      {os::EventReset::kAuto, true, os::kWaitObject0, false},
      {os::EventReset::kManual, false, os::kWaitTimeout, false},
      {os::EventReset::kManual, true, os::kWaitObject0, true},
  };
  for (const Case& c : cases) {
    os::Event event(c.reset, c.set);
    EXPECT_EQ(os::WaitForOne(event, 0), c.result) << "set=" << c.set;
    EXPECT_EQ(event.IsSet(), c.set_after) << "set=" << c.set;
  }
}

TEST_F(WaitTest, WaitForAnyTakesOnlyTheLowestSignalledObject) {
  os::Event first(os::EventReset::kAuto, false);
  os::Event second(os::EventReset::kAuto, true);
  os::Event third(os::EventReset::kAuto, true);
  EXPECT_EQ(os::WaitForMany({&first, &second, &third}, os::WaitMode::kAny, 0),
            os::kWaitObject0 + 1);
  EXPECT_FALSE(second.IsSet());
  EXPECT_TRUE(third.IsSet()) << "a wait for any takes one object only";
  EXPECT_EQ(os::WaitForMany({&first, &second, &third}, os::WaitMode::kAny, 0),
            os::kWaitObject0 + 2);
  EXPECT_EQ(os::WaitForMany({&first, &second, &third}, os::WaitMode::kAny, 0),
            os::kWaitTimeout);
}

TEST_F(WaitTest, WaitForAllTakesNothingUntilEveryObjectIsSignalled) {
  os::Event automatic(os::EventReset::kAuto, true);
  os::Event manual(os::EventReset::kManual, false);
  os::Semaphore semaphore(1, 5);
  const std::vector<os::Waitable*> objects = {&automatic, &manual, &semaphore};

  EXPECT_EQ(os::WaitForMany(objects, os::WaitMode::kAll, 0), os::kWaitTimeout);
  EXPECT_TRUE(automatic.IsSet()) << "a failed wait for all must not take part of its objects";
  EXPECT_EQ(semaphore.Count(), 1);

  manual.Set();
  EXPECT_EQ(os::WaitForMany(objects, os::WaitMode::kAll, 0), os::kWaitObject0);
  EXPECT_FALSE(automatic.IsSet());
  EXPECT_TRUE(manual.IsSet());
  EXPECT_EQ(semaphore.Count(), 0);
}

TEST_F(WaitTest, BlockedWaitForAllEndsWhenTheLastObjectIsSignalled) {
  os::Event first(os::EventReset::kAuto, false);
  os::Event second(os::EventReset::kAuto, false);
  StartWaiter({&first, &second}, os::WaitMode::kAll, 1000);
  clock_.AwaitBlockedWaiters(1);
  first.Set();
  clock_.AwaitBlockedWaiters(1);
  EXPECT_TRUE(first.IsSet()) << "the waiter must not take the first event alone";
  second.Set();
  EXPECT_THAT(Results(), ElementsAre(os::kWaitObject0));
  EXPECT_FALSE(first.IsSet());
  EXPECT_FALSE(second.IsSet());
}

TEST_F(WaitTest, AutoResetEventReleasesOneWaiterPerSet) {
  os::Event event(os::EventReset::kAuto, false);
  StartWaiter({&event}, os::WaitMode::kAny, 1000);
  StartWaiter({&event}, os::WaitMode::kAny, 1000);
  clock_.AwaitBlockedWaiters(2);
  event.Set();
  clock_.AwaitBlockedWaiters(1);
  EXPECT_FALSE(event.IsSet());
  clock_.Advance(1000);
  EXPECT_THAT(Results(), UnorderedElementsAre(os::kWaitObject0, os::kWaitTimeout));
}

TEST_F(WaitTest, ManualResetEventReleasesEveryWaiter) {
  os::Event event(os::EventReset::kManual, false);
  for (int i = 0; i < 3; ++i) StartWaiter({&event}, os::WaitMode::kAny, os::kInfinite);
  clock_.AwaitBlockedWaiters(3);
  event.Set();
  EXPECT_THAT(Results(), ElementsAre(os::kWaitObject0, os::kWaitObject0, os::kWaitObject0));
  EXPECT_TRUE(event.IsSet());
}

TEST_F(WaitTest, TimeOutAndSignalOnOneWaitListComeInOrder) {
  // A stop event first and a work semaphore second: a stop wins when both are signalled.
  os::Event stop(os::EventReset::kAuto, false);
  os::Semaphore work(0, 100);
  ASSERT_EQ(work.Release(2), 0);
  stop.Set();
  EXPECT_EQ(os::WaitForMany({&stop, &work}, os::WaitMode::kAny, 1000), os::kWaitObject0);
  EXPECT_EQ(os::WaitForMany({&stop, &work}, os::WaitMode::kAny, 1000), os::kWaitObject0 + 1);
  EXPECT_EQ(work.Count(), 1);
}

TEST_F(WaitTest, MalformedWaitListsFailWithoutWaiting) {
  os::Event event(os::EventReset::kManual, true);
  std::deque<os::Event> many;
  std::vector<os::Waitable*> too_many;
  for (std::size_t i = 0; i <= os::kMaxWaitObjects; ++i) {
    too_many.push_back(&many.emplace_back(os::EventReset::kManual, true));
  }
  struct Case {
    const char* name;
    std::vector<os::Waitable*> objects;
    os::WaitMode mode;
  };
  const Case cases[] = {
      {"empty", {}, os::WaitMode::kAny},
      {"65 objects", too_many, os::WaitMode::kAny},
      {"null entry", {&event, nullptr}, os::WaitMode::kAny},
      {"same object twice in a wait for all", {&event, &event}, os::WaitMode::kAll},
  };
  for (const Case& c : cases) {
    os::SetThreadError(os::kErrorSuccess);
    EXPECT_EQ(os::WaitForMany(c.objects, c.mode, os::kInfinite), os::kWaitFailed) << c.name;
    EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter) << c.name;
  }
  EXPECT_EQ(os::WaitForMany({&event, &event}, os::WaitMode::kAny, 0), os::kWaitObject0)
      << "a wait for any may name an object twice";
}

TEST_F(WaitTest, SixtyFourObjectsAreTheLimit) {
  std::deque<os::Event> events;
  std::vector<os::Waitable*> objects;
  for (std::size_t i = 0; i < os::kMaxWaitObjects; ++i) {
    objects.push_back(&events.emplace_back(os::EventReset::kManual, false));
  }
  events.back().Set();
  EXPECT_EQ(os::WaitForMany(objects, os::WaitMode::kAny, 0), os::kWaitObject0 + 63);
  EXPECT_EQ(os::WaitForMany(objects, os::WaitMode::kAll, 0), os::kWaitTimeout);
  for (os::Event& event : events) event.Set();
  EXPECT_EQ(os::WaitForMany(objects, os::WaitMode::kAll, 0), os::kWaitObject0);
}

TEST(SemaphoreTest, ReleaseReportsThePreviousCountAndRespectsTheMaximum) {
  os::Semaphore semaphore(1, 3);
  struct Step {
    int32_t release;
    std::optional<int32_t> previous;  // nullopt: refused
    int32_t count_after;
  };
  const Step steps[] = {
      {1, 1, 2}, {2, std::nullopt, 2}, {1, 2, 3}, {1, std::nullopt, 3},
      {0, std::nullopt, 3}, {-1, std::nullopt, 3},
  };
  for (const Step& step : steps) {
    os::SetThreadError(os::kErrorSuccess);
    EXPECT_EQ(semaphore.Release(step.release), step.previous) << "release " << step.release;
    EXPECT_EQ(os::ThreadError(), step.previous ? os::kErrorSuccess : os::kErrorInvalidParameter)
        << "release " << step.release;
    EXPECT_EQ(semaphore.Count(), step.count_after) << "release " << step.release;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(os::WaitForOne(semaphore, 0), os::kWaitObject0);
  EXPECT_EQ(os::WaitForOne(semaphore, 0), os::kWaitTimeout);
}

TEST(SemaphoreTest, RefusesCountsOutOfRange) {
  struct Case {
    int32_t initial;
    int32_t maximum;
  };
  const Case cases[] = {{-1, 1}, {2, 1}, {0, 0}};
  for (const Case& c : cases) {
    try {
      os::Semaphore semaphore(c.initial, c.maximum);
      ADD_FAILURE() << "accepted initial " << c.initial << ", maximum " << c.maximum;
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), HasSubstr("initial " + std::to_string(c.initial) + ", maximum " +
                                          std::to_string(c.maximum)));
    }
  }
  os::Semaphore largest(0, 2147483647);
  EXPECT_EQ(largest.Release(2147483647), 0);
  EXPECT_EQ(largest.Release(1), std::nullopt);
}

TEST_F(WaitTest, SemaphoreReleaseWakesAsManyWaitersAsItAdds) {
  os::Semaphore semaphore(0, 10);
  for (int i = 0; i < 3; ++i) StartWaiter({&semaphore}, os::WaitMode::kAny, 1000);
  clock_.AwaitBlockedWaiters(3);
  EXPECT_EQ(semaphore.Release(2), 0);
  clock_.AwaitBlockedWaiters(1);
  EXPECT_EQ(semaphore.Count(), 0);
  clock_.Advance(1000);
  EXPECT_THAT(Results(),
              UnorderedElementsAre(os::kWaitObject0, os::kWaitObject0, os::kWaitTimeout));
}

// Runs `attempt` on another thread and reports its result.
bool OnAnotherThread(std::function<bool()> attempt) {
  os::Thread thread;
  EXPECT_EQ(thread.Start([&] { return attempt() ? 1u : 0u; }), os::kErrorSuccess);
  EXPECT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  return thread.ExitCode() == 1u;
}

TEST(RecursiveMutexTest, StaysHeldUntilLeftAsOftenAsEntered) {
  os::RecursiveMutex mutex;
  auto other_can_enter = [&] {
    return OnAnotherThread([&] {
      if (!mutex.TryEnter()) return false;
      mutex.Leave();
      return true;
    });
  };
  EXPECT_TRUE(other_can_enter());
  mutex.Enter();
  EXPECT_TRUE(mutex.TryEnter()) << "the owner enters again";
  EXPECT_FALSE(other_can_enter());
  mutex.Leave();
  EXPECT_FALSE(other_can_enter()) << "still entered once";
  mutex.Leave();
  EXPECT_TRUE(other_can_enter());
}

TEST(ReaderWriterLockTest, ReadersShareAndWritersExclude) {
  enum class Held { kNone, kShared, kExclusive };
  struct Case {
    Held held;
    bool other_shares;
    bool other_takes_exclusive;
  };
  const Case cases[] = {
      {Held::kNone, true, true},
      {Held::kShared, true, false},
      {Held::kExclusive, false, false},
  };
  for (const Case& c : cases) {
    os::ReaderWriterLock lock;
    if (c.held == Held::kShared) lock.EnterShared();
    if (c.held == Held::kExclusive) lock.EnterExclusive();
    const bool shares = OnAnotherThread([&] {
      if (!lock.TryEnterShared()) return false;
      lock.LeaveShared();
      return true;
    });
    const bool takes_exclusive = OnAnotherThread([&] {
      if (!lock.TryEnterExclusive()) return false;
      lock.LeaveExclusive();
      return true;
    });
    EXPECT_EQ(shares, c.other_shares) << "held " << static_cast<int>(c.held);
    EXPECT_EQ(takes_exclusive, c.other_takes_exclusive) << "held " << static_cast<int>(c.held);
    if (c.held == Held::kShared) lock.LeaveShared();
    if (c.held == Held::kExclusive) lock.LeaveExclusive();
  }
}

}  // namespace
