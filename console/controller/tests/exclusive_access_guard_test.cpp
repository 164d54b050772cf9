// The exclusive-access guard on the UI thread, on the test's clock: when it returns against how
// long another holder keeps the access, that it serves the holder's hand-overs to the UI thread
// while it waits, and that it gives back only what it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "console/controller/console_front_controller.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/test_application.h"

namespace {

class ExclusiveAccessGuard : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::TestApplication(); }

  // From the holder's thread: true once the guard waits afresh at the clock's present time (a
  // hand-over wakes it, so no earlier wait is still counted), false once it has returned.
  bool GuardWaits() {
    ui::InvokeOnUiThread([] {});
    return clock_.AwaitBlockedWaitersUnless(1, guardDone_);
  }
  // On the UI thread after the guard: serves the holder until it has ended, then joins it.
  void Join(std::thread& holder) {
    ui::WaitRunningHandedWork([&] { return holderDone_.load(); });
    holder.join();
  }
  void HolderEnds() {
    holderDone_ = true;
    ui::PostToUiThread([] {});
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
  ConsoleFrontController controller_;
  os::Event guardDone_{os::EventReset::kManual, false};
  std::atomic<bool> holderDone_{false};
};

// Another holder keeps the access for `heldMs`; the guard tries at once and every 2000 ms, and
// after a wait lets 1000 ms more pass.
TEST_F(ExclusiveAccessGuard, ReturnsOneSecondAfterTheTryThatFindsTheAccessFree) {
  struct Case {
    uint64_t heldMs;
    uint64_t returnsAtMs;
  };
  const Case cases[] = {{0, 0}, {500, 3000}, {2500, 5000}, {5000, 7000}};
  for (const Case& c : cases) {
    guardDone_.Reset();
    holderDone_ = false;
    const uint64_t start = clock_.MonotonicMilliseconds();
    if (c.heldMs > 0) {
      ASSERT_TRUE(controller_.TryLockExclusiveAccess());
    }
    std::thread holder([&] {
      uint64_t passed = 0;
      while (c.heldMs > 0 && GuardWaits()) {
        if (passed == c.heldMs) controller_.UnlockExclusiveAccess();
        clock_.Advance(500);
        passed += 500;
      }
      HolderEnds();
    });
    {
      ConsoleFrontController::ConsoleAutoExclusiveAccessLock guard(&controller_);
      EXPECT_EQ(clock_.MonotonicMilliseconds() - start, c.returnsAtMs) << "held " << c.heldMs;
      EXPECT_TRUE(controller_.IsExclusiveAccessLocked());
      guardDone_.Set();
    }
    Join(holder);
    EXPECT_FALSE(controller_.IsExclusiveAccessLocked()) << "held " << c.heldMs;
  }
}

// A refresh that holds the access and waits for the UI thread before it gives the access back
// is served during the guard's first pause, so the guard has it at its second try.
TEST_F(ExclusiveAccessGuard, ServesTheHoldersHandOverWhileItWaits) {
  const uint64_t start = clock_.MonotonicMilliseconds();
  ASSERT_TRUE(controller_.TryLockExclusiveAccess());
  std::atomic<uint64_t> servedAt{0};
  std::thread refresh([&] {
    if (clock_.AwaitBlockedWaitersUnless(1, guardDone_)) {
      ui::InvokeOnUiThread([&] { servedAt = clock_.MonotonicMilliseconds(); });
      controller_.UnlockExclusiveAccess();
      while (GuardWaits()) clock_.Advance(1000);
    }
    HolderEnds();
  });
  {
    ConsoleFrontController::ConsoleAutoExclusiveAccessLock guard(&controller_);
    guardDone_.Set();
  }
  Join(refresh);
  EXPECT_EQ(servedAt.load(), start) << "the hand-over waited for the guard's pause to end";
  EXPECT_EQ(clock_.MonotonicMilliseconds() - start, 3000u);
}

TEST_F(ExclusiveAccessGuard, GivesBackOnlyWhatItHolds) {
  {
    ConsoleFrontController::ConsoleAutoExclusiveAccessLock nothing(nullptr);
    nothing.Release();
  }
  EXPECT_EQ(clock_.MonotonicMilliseconds(), os::ManualClock::kDefaultStartMilliseconds);

  {
    ConsoleFrontController::ConsoleAutoExclusiveAccessLock guard(&controller_);
    guard.Release();
    EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
    // Another operation takes the access after the early release; the guard's end leaves it.
    ASSERT_TRUE(controller_.TryLockExclusiveAccess());
    guard.Release();
  }
  EXPECT_TRUE(controller_.IsExclusiveAccessLocked());
  controller_.UnlockExclusiveAccess();
}

}  // namespace
