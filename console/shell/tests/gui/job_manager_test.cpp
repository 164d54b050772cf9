/*
 * Runs a real JobManager worker against a manual clock and a pumped UI thread. A round calls the
 * jobs refresh installed on the front controller's backup actions, then nudges the current page
 * and the followed windows by message, which arrives while a test pumps. Time moves solely through
 * `Advance`, so the timed tests first wait until a thread is blocked on the clock. The refresh
 * callbacks refer to locals of the test body, so a worker has to be finished with them before the
 * body returns.
 */
#include "console/shell/job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_page.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

// A page on screen whose window counts the refresh messages it gets.
class CountingPage : public ConsolePage {
 public:
  CountingPage() {
    window_.Create(nullptr, 0, "TestPage", "", ui::Rect{0, 0, 100, 100}, 0);
    window_.OnMessage(JobManager::kPageRefreshMessage, [this](uintptr_t, intptr_t) {
      ++refreshes;
      return intptr_t{0};
    });
  }
  std::uint64_t GetSafeHwnd() const override { return window_.handle(); }
  std::atomic<int> refreshes{0};

 private:
  // Declared last and so destroyed first: the handler increments `refreshes` through `this`, and
  // the counter must outlive the window.
  ui::Window window_;
};

// The running front controller for one test, with the backup jobs' refresh counted.
class JobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    SetFrontController(&controller_);
  }
  void TearDown() override { SetFrontController(nullptr); }

  os::ManualClock clock_;
  // Must follow `clock_`, which it refers to, and precede `controller_`, so the override is in
  // place for the controller's whole life.
  os::ScopedClockOverride useClock_{clock_};
  ConsoleFrontController controller_;
};

TEST_F(JobManagerTest, EveryFiveSecondsTheJobsAreRefreshedAndThePageIsNudged) {
  std::atomic<int> jobRefreshes{0};
  controller_.GetBackupActions().SetJobsRefresh([&] { ++jobRefreshes; });
  // The SharedPtr takes ownership; the raw pointer is kept to read the counter and is good while
  // the controller holds the page.
  auto* page = new CountingPage();
  controller_.SetCurrentPage(SharedPtr<ConsolePage>(page));

  JobManager manager;
  manager.Stop();  // never started: nothing happens
  manager.Start();
  manager.Start();  // running already
  EXPECT_TRUE(manager.IsRunning());
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->refreshes == 1; }));
  EXPECT_EQ(jobRefreshes, 1);

  // Without this the clock could move before the worker begins its wait, and the period would then
  // count from the later time.
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(JobManager::kRefreshPeriodMs - 1);
  // The worker is seen blocked again one millisecond short of the period, so the count below is
  // read at rest and not in a race.
  clock_.AwaitBlockedWaiters(1);
  EXPECT_EQ(jobRefreshes, 1) << "not before five seconds";
  clock_.Advance(1);
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->refreshes == 2; }));
  EXPECT_EQ(jobRefreshes, 2);

  manager.Stop();
  EXPECT_FALSE(manager.IsRunning());
  // Started again after a stop, it waits its five seconds again instead of spinning.
  manager.Start();
  // No `Advance` precedes this: a start runs its first round at once, and the wait comes after it.
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->refreshes == 3; }));
  clock_.AwaitBlockedWaiters(1);
  EXPECT_EQ(jobRefreshes, 3);
  manager.Stop();
  controller_.SetCurrentPage(SharedPtr<ConsolePage>());
}

TEST_F(JobManagerTest, WindowsThatFollowTheRoundsAreNudgedBesideThePageUntilTheyLeaveOrGo) {
  std::atomic<int> jobRefreshes{0};
  controller_.GetBackupActions().SetJobsRefresh([&] { ++jobRefreshes; });
  auto* page = new CountingPage();
  controller_.SetCurrentPage(SharedPtr<ConsolePage>(page));
  CountingPage pane;
  auto gone = std::make_unique<CountingPage>();
  // Read now because the page is destroyed before the handle is last used.
  const std::uint64_t goneWindow = gone->GetSafeHwnd();

  JobManager manager;
  manager.Follow(pane.GetSafeHwnd());
  manager.Follow(pane.GetSafeHwnd());  // once is enough
  manager.Follow(goneWindow);
  EXPECT_TRUE(manager.IsFollowed(goneWindow));
  gone.reset();
  manager.Start();
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->refreshes == 1 && pane.refreshes == 1; }));
  EXPECT_FALSE(manager.IsFollowed(goneWindow)) << "a window that is gone is forgotten";
  EXPECT_TRUE(manager.IsFollowed(pane.GetSafeHwnd()));

  // The next round tells the page only once the pane has left.
  manager.Unfollow(pane.GetSafeHwnd());
  EXPECT_FALSE(manager.IsFollowed(pane.GetSafeHwnd()));
  clock_.AwaitBlockedWaiters(1);
  clock_.Advance(JobManager::kRefreshPeriodMs);
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return page->refreshes == 2; }));
  manager.Stop();
  // Work queued after the ended round runs after every message the round posted.
  bool drained = false;
  ASSERT_TRUE(ui::PostToUiThread([&] { drained = true; }));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return drained; }));
  // One proves two things: the doubled `Follow` gave a single nudge in the first round, and the
  // second round sent none after `Unfollow`.
  EXPECT_EQ(pane.refreshes, 1);
  EXPECT_EQ(jobRefreshes, 2);
  controller_.SetCurrentPage(SharedPtr<ConsolePage>());
}

TEST_F(JobManagerTest, StopGivesUpOnAHangingRefreshAfterTenSecondsWithoutKillingIt) {
  // The hanging refresh returns through the controller's backup actions, which must outlive it.
  static ConsoleFrontController lasting;
  SetFrontController(&lasting);
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  lasting.GetBackupActions().SetJobsRefresh([&entered, released, &finished] {
    // A promise can be set once, so this callback allows a single round; a second would throw
    // here.
    entered.set_value();
    released.wait();
    finished = true;
  });

  auto manager = std::make_unique<JobManager>();
  manager->Start();
  entered.get_future().wait();
  // `Stop` blocks until the clock moves, so it needs a thread of its own while this one advances
  // the time.
  std::thread stopper([&] { manager->Stop(); });
  // The worker hangs on a future, not on the clock, so the one waiter counted is `Stop`.
  clock_.AwaitBlockedWaiters(1);  // Stop waits for the worker
  clock_.Advance(JobManager::kStopWaitMs);
  stopper.join();
  EXPECT_FALSE(manager->IsRunning());
  EXPECT_FALSE(finished) << "the refresh was not cut short";
  manager.reset();  // the worker keeps its own state

  release.set_value();
  // The callback writes to `finished` last, so after this the locals it refers to may go.
  EXPECT_TRUE(ui::testing::PumpUntil([&] { return finished.load(); }));
  // `lasting` is static and outlives this body; the callback must not stay in it with references
  // to dead locals.
  lasting.GetBackupActions().SetJobsRefresh(nullptr);
}

TEST(JobManagerInstance, MadeOnFirstUseAndReleasedAtExit) {
  JobManager& first = GetJobManager();
  EXPECT_EQ(&first, &GetJobManager());
  EXPECT_FALSE(first.IsRunning());
  ReleaseJobManager();
  ReleaseJobManager();
}

}  // namespace
