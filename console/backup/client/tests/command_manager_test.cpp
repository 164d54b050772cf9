// The pending table and its sweeper, on the injectable clock, telling a test window.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "console/backup/client/brevisk_command_manager.h"
#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

using Command = SharedPtr<QuarlenCommand>;

Command MakeCommand(uint32_t code, bool notify = false) {
  Command command(new QuarlenCommand());
  command->SetCode(code);
  command->SetNotifyOnRemoval(notify);
  return command;
}

// The main window of these tests: counts the refresh messages it gets.
class RefreshWindow {
 public:
  RefreshWindow() {
    ui::testing::TestApplication();
    window_.Create(nullptr, 0, "BackupRefreshTest", "main", ui::Rect::FromSize(0, 0, 10, 10), 0);
    window_.OnMessage(BreviskCommandManager::kRefreshMessage,
                      [this](uintptr_t w, intptr_t l) -> intptr_t {
                        if (w == 0 && l == 0) ++refreshes;
                        return 0;
                      });
  }
  ui::WindowHandle handle() const { return window_.handle(); }
  // Pumps until `count` refreshes arrived; false when they did not.
  bool AwaitRefreshes(int count) {
    return ui::testing::PumpUntil([&] { return refreshes >= count; });
  }
  int refreshes = 0;

 private:
  ui::Window window_;
};

// A lost connection ends the commands sent on it, and only those: each is marked lost, leaves
// the table and wakes its waiter; a command asking for it tells the main window.
TEST(BackupCommandManager, ALostConnectionEndsItsCommandsAndNoOthers) {
  RefreshWindow window;
  BreviskCommandManager manager;
  manager.SetMainWindow(window.handle());
  Command first = MakeCommand(OSQ_TEST_PING, true), second = MakeCommand(OSQ_STORAGE_GET_INFO);
  Command elsewhere = MakeCommand(OSQ_TEST_PING), unconnected = MakeCommand(OSQ_TEST_PING);
  first->SetConnection(5);
  second->SetConnection(5);
  elsewhere->SetConnection(6);
  for (const Command& command : {first, second, elsewhere, unconnected}) manager.RegisterCommand(command);
  EXPECT_EQ(manager.EndCommandsOf(0), 0u) << "no connection is no lost one";
  EXPECT_EQ(manager.EndCommandsOf(5), 2u);
  for (const Command& ended : {first, second}) {
    EXPECT_TRUE(ended->IsConnectionLost());
    EXPECT_EQ(os::WaitForOne(ended->GetCompletionEvent(), 0), os::kWaitObject0) << "its waiter wakes";
    EXPECT_EQ(manager.FindCommand(ended->GetContext()).Get(), nullptr);
  }
  for (const Command& kept : {elsewhere, unconnected}) {
    EXPECT_FALSE(kept->IsConnectionLost());
    EXPECT_NE(os::WaitForOne(kept->GetCompletionEvent(), 0), os::kWaitObject0);
    EXPECT_EQ(manager.FindCommand(kept->GetContext()).Get(), kept.Get());
  }
  EXPECT_TRUE(window.AwaitRefreshes(1)) << "the command that asks for it tells the window";
  EXPECT_EQ(manager.EndCommandsOf(5), 0u) << "ended once";
}

TEST(BackupCommandManager, FindsRegisteredCommandsAndForgetsRemovedOnes) {
  BreviskCommandManager manager;
  const Command a = MakeCommand(OSQ_TEST_PING);
  const Command b = MakeCommand(OSQ_STORAGE_GET_INFO);
  manager.RegisterCommand(a);
  manager.RegisterCommand(b);
  EXPECT_EQ(manager.FindCommand(a->GetContext()).Get(), a.Get());
  EXPECT_EQ(manager.FindCommand(b->GetContext()).Get(), b.Get());
  EXPECT_EQ(manager.FindCommand(0).Get(), nullptr);
  manager.RemoveCommand(a);
  EXPECT_EQ(manager.FindCommand(a->GetContext()).Get(), nullptr);
  EXPECT_EQ(manager.GetCount(), 1u);
  manager.RemoveCommand(Command());
  EXPECT_EQ(manager.GetCount(), 1u);
}

TEST(BackupCommandManager, TheLaterOfTwoCommandsWithOneIdReplacesTheEarlier) {
  BreviskCommandManager manager;
  QuarlenCommand::ContextGenerator::Restart(77);
  const Command earlier = MakeCommand(OSQ_STORAGE_GET_VOLUMES);
  QuarlenCommand::ContextGenerator::Restart(77);
  const Command later = MakeCommand(OSQ_STORAGE_GET_ARCHIVES);
  ASSERT_EQ(earlier->GetContext(), later->GetContext());
  manager.RegisterCommand(earlier);
  manager.RegisterCommand(later);
  EXPECT_EQ(manager.GetCount(), 1u);
  EXPECT_EQ(manager.FindCommand(77).Get(), later.Get());
  // The earlier one's send failing takes out its own entry only, which is gone.
  manager.RemoveCommand(earlier);
  EXPECT_EQ(manager.FindCommand(77).Get(), later.Get());
}

TEST(BackupCommandManager, RemovalTellsTheMainWindowWhenAskedAlsoForACommandAlreadyGone) {
  RefreshWindow window;
  BreviskCommandManager manager;
  manager.SetMainWindow(window.handle());
  const Command quiet = MakeCommand(OSQ_TEST_PING);
  const Command telling = MakeCommand(OSQ_STORAGE_CREATE_POOL, true);
  manager.RegisterCommand(quiet);
  manager.RegisterCommand(telling);
  manager.RemoveCommand(quiet);
  manager.RemoveCommand(telling);
  ASSERT_TRUE(window.AwaitRefreshes(1));
  manager.RemoveCommand(telling);  // no longer in the table
  ASSERT_TRUE(window.AwaitRefreshes(2));
  EXPECT_EQ(window.refreshes, 2) << "the quiet command told nobody";
}

// The sweeper on a manual clock: each case stamps two commands, 2 ms apart, then moves the
// clock on so that a sweep finds them 180001 and 179999 ms old.
class BackupCommandSweeper : public ::testing::TestWithParam<uint64_t> {};

TEST_P(BackupCommandSweeper, DropsCommandsOlderThan180000MsAndTellsTheMainWindow) {
  RefreshWindow window;
  os::ManualClock clock(GetParam());
  os::ScopedClockOverride useClock(clock);
  {
    BreviskCommandManager manager;
    manager.SetMainWindow(window.handle());
    constexpr uint32_t kPeriod = 1000;
    ASSERT_TRUE(manager.StartSweeper(kPeriod));
    EXPECT_FALSE(manager.StartSweeper(kPeriod)) << "one sweeper at a time";
    clock.AwaitBlockedWaiters(1);  // the first sweep is done, the sweeper waits

    const Command old = MakeCommand(OSQ_STORAGE_GET_INFO, true);
    old->SetSendTick();
    clock.Advance(2);
    const Command young = MakeCommand(OSQ_STORAGE_GET_VOLUMES, true);
    young->SetSendTick();
    manager.RegisterCommand(old);
    manager.RegisterCommand(young);

    clock.Advance(180001 - 2);  // wakes the sweeper past its period
    // The drop posts inside the sweep, which holds the table's lock to its end: once the
    // message is here, the next look at the table sees the whole sweep.
    ASSERT_TRUE(window.AwaitRefreshes(1));
    EXPECT_EQ(manager.FindCommand(old->GetContext()).Get(), nullptr) << "180001 ms old";
    EXPECT_EQ(manager.FindCommand(young->GetContext()).Get(), young.Get()) << "179999 ms old";
    EXPECT_FALSE(old->GetCompletionEvent().IsSet()) << "a dropped command is not completed";
    EXPECT_EQ(old->GetResponse()->GetStatus(), QuarlenResponse::kStatusNotSent);

    clock.AwaitBlockedWaiters(1);  // back in its wait after that sweep
    clock.Advance(kPeriod);        // the young one is now old enough too
    ASSERT_TRUE(window.AwaitRefreshes(2));
    EXPECT_EQ(manager.GetCount(), 0u);
  }  // destruction stops the sweeper and joins it
  EXPECT_EQ(window.refreshes, 2);
}

// A plain start, and one where the 32-bit tick wraps between the sends and the sweep.
INSTANTIATE_TEST_SUITE_P(Ticks, BackupCommandSweeper,
                         ::testing::Values(os::ManualClock::kDefaultStartMilliseconds,
                                           0xFFFFFFFFull - 100000));

TEST(BackupCommandManager, DestructionStopsARunningSweeperWithoutWaitingForItsPeriod) {
  // On the system clock with the default five minutes: the test would time out if the
  // destructor waited for the period instead of waking the sweeper.
  auto manager = std::make_unique<BreviskCommandManager>();
  ASSERT_TRUE(manager->StartSweeper(BreviskCommandManager::kDefaultSweepPeriod));
  manager->StopSweeper();
  EXPECT_TRUE(manager->StartSweeper(BreviskCommandManager::kDefaultSweepPeriod))
      << "a stopped sweeper can be started again";
  manager.reset();
}

TEST(BackupCommandManager, SendersAndAnswersOnManyThreadsWhileTheSweeperRuns) {
  BreviskCommandManager manager;
  ASSERT_TRUE(manager.StartSweeper(1));  // sweeps all the time
  constexpr int kThreads = 6;
  constexpr int kCommands = 2000;
  std::atomic<int> lost{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCommands; ++i) {
        const Command command = MakeCommand(OSQ_TEST_PING, true);
        command->SetSendTick();
        manager.RegisterCommand(command);
        if (manager.FindCommand(command->GetContext()).Get() != command.Get()) ++lost;
        manager.RemoveCommand(command);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(lost, 0) << "a young command is never swept";
  EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(BackupCommandManager, TheProcessWideManagerIsMadeOnceAndReleasedAtExit) {
  BreviskCommandManager* first = &GetBreviskCommandManager();
  EXPECT_EQ(&GetBreviskCommandManager(), first);
  EXPECT_FALSE(first->StartSweeper(1000)) << "its sweeper runs from the first call";
  ReleaseBreviskCommandManager();
}

}  // namespace
