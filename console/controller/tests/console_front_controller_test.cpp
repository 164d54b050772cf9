// The front controller's exclusive access, its backup actions' non-waiting refresh of jobs, the
// views it drives, what it lends and the worker of console commands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/commands/context/console_command_context.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/operations/async_operation_controller.h"
#include "console/controller/operations/console_command.h"
#include "console/controller/operations/operation_progress_dialog.h"
#include "console/controller/tests/console_command_for_tests.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_process_controller.h"
#include "console/model/configuration_manager.h"
#include "console/model/update_manager.h"
#include "foundation/values/parameters.h"
#include "platform/os/clock.h"
#include "platform/ui/images/image.h"
#include "platform/ui/testing/modal_script.h"

namespace {

// The parameters a command runs with: one, "input".
// The context of a run of `command` with "input" given.
struct CommandRun {
  // The context is handed the command's address, not a copy, so the command has to outlive the
  // run; the tests declare it first.
  explicit CommandRun(IConsoleCommand& command) {
    context.SetCommand(&command);
    context.SetParameterValue("input", "given");
  }
  ConsoleCommandContext context;
  ConsoleCommandResult result;
};

}  // namespace

// The second try comes from the same thread that holds the access and still fails: the lock does
// not count repeated takes by one holder, and a failed try returns false instead of blocking.
TEST(ConsoleFrontController, ExclusiveAccessIsTakenOnceUntilReleased) {
  ConsoleFrontController controller;
  EXPECT_TRUE(controller.TryLockExclusiveAccess());
  EXPECT_FALSE(controller.TryLockExclusiveAccess());
  controller.UnlockExclusiveAccess();
  EXPECT_TRUE(controller.TryLockExclusiveAccess());
}

// On the test's clock: free access is taken at once; held access is tried again every 2000 ms,
// and once taken after a wait another 1000 ms pass before the holder goes on.
TEST(ConsoleFrontController, TheAutomaticLockWaitsForHeldAccessAndGivesItBack) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  ConsoleFrontController controller;
  {
    // Nothing advances the manual clock in this block, so a constructor that paused even when the
    // access is free would hang here.
    ConsoleFrontController::ConsoleAutoExclusiveAccessLock free(&controller);
    EXPECT_TRUE(controller.IsExclusiveAccessLocked());
  }
  EXPECT_FALSE(controller.IsExclusiveAccessLocked());

  ASSERT_TRUE(controller.TryLockExclusiveAccess());
  // `holding` turns true only when the lock's constructor has returned, so it tells "access taken"
  // apart from "holder goes on". `release` then keeps the lock alive until the checks below are
  // done.
  std::atomic<bool> holding{false};
  std::promise<void> release;
  std::thread waiter([&] {
    ConsoleFrontController::ConsoleAutoExclusiveAccessLock held(&controller);
    holding = true;
    release.get_future().wait();
  });
  const uint64_t start = clock.MonotonicMilliseconds();
  // This has to come before the unlock. If the access were freed before the waiter's first try,
  // that try would succeed and there would be no 2000 ms wait to measure.
  clock.AwaitBlockedWaiters(1);  // its first try failed
  controller.UnlockExclusiveAccess();
  // 1999 ms and then 1 ms bracket the retry: the access is still free one millisecond before it is
  // due and is taken once the full 2000 ms have passed.
  clock.Advance(1999);
  EXPECT_FALSE(controller.IsExclusiveAccessLocked()) << "not tried again before 2000 ms";
  clock.Advance(1);
  // Taken on the next try; then the pause, still before the holder goes on.
  while (!controller.IsExclusiveAccessLocked()) std::this_thread::yield();
  // The clock may move on only when the waiter is blocked in its second pause. Advancing earlier
  // would let that pause start at the later time, and its 1000 ms would then never run out.
  clock.AwaitBlockedWaiters(1);
  EXPECT_FALSE(holding.load());
  clock.Advance(1000);
  while (!holding.load()) std::this_thread::yield();
  // 1999 + 1 + 1000 = 3000: one retry interval plus the pause after a wait.
  EXPECT_EQ(clock.MonotonicMilliseconds() - start, 3000u);
  EXPECT_TRUE(controller.IsExclusiveAccessLocked());
  release.set_value();
  // The join makes sure that the lock's destructor has run before the access is checked for being
  // free again.
  waiter.join();
  EXPECT_FALSE(controller.IsExclusiveAccessLocked());
}

TEST(ConsoleFrontController, AnInstalledControllerThatGoesIsNoLongerTheRunningOne) {
  ConsoleFrontController kept;
  {
    ConsoleFrontController gone;
    // Only the address is installed; the controller's destructor at the end of this block has to
    // clear it, which the next check relies on.
    SetFrontController(&gone);
  }
  EXPECT_EQ(GetFrontController(), nullptr) << "a test fixture that forgets the reset leaves no dangling controller";
  SetFrontController(&kept);
  {
    ConsoleFrontController other;
  }
  EXPECT_EQ(GetFrontController(), &kept) << "only the installed controller's end removes it";
  SetFrontController(nullptr);
}

// The refresh of storage servers runs its callback while it holds the actions, which gives the
// second thread a certain moment to collide with. The join inside the callback is part of the
// check: a RefreshJobs that waited for the actions would never return, and the test would hang.
TEST(ConsoleFrontController, RefreshOfJobsReturnsAtOnceWhileAnotherRefreshHoldsTheActions) {
  ConsoleFrontController controller;
  BackupActions& actions = controller.GetBackupActions();
  int jobRefreshes = 0;
  actions.SetJobsRefresh([&] { ++jobRefreshes; });
  actions.SetStorageServersRefresh([&] {
    // Another thread's refresh of jobs finds the actions taken and does nothing.
    std::thread other([&] { actions.RefreshJobs(); });
    other.join();
  });
  actions.RefreshStorageServers();
  EXPECT_EQ(jobRefreshes, 0);
  // With the actions free again the refresh runs. The count is 1 and not 2, so the skipped refresh
  // was dropped and not kept for later.
  actions.RefreshJobs();
  EXPECT_EQ(jobRefreshes, 1);
}

TEST(ConsoleFrontController, BackupViewRefreshesWithoutAMainWindowDoNothing) {
  ConsoleFrontController controller;
  BackupActions& actions = controller.GetBackupActions();
  ASSERT_EQ(controller.GetMainFrame(), nullptr);
  actions.OnRefreshMessage();
  actions.RefreshViews(SharedPtr<std::string>(new std::string("worked on")));
  actions.RefreshViewsAndReselect(SharedPtr<std::string>(new std::string("worked on")));
  EXPECT_EQ(BackupActions::GetPluginModuleID(), 11126);
}

namespace {

// A command whose handler waits for its release and records what it was given.
class WaitingCommand : public ConsoleCommandForTests {
 public:
  // Serves one run per object, since a promise can be set only once. `finished` is set last, after
  // the possible throw, so it stays false when the command raises.
  void Execute(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
               IConsoleCommandResult&) override {
    started.set_value();
    release.get_future().wait();
    sameCommand = context.GetCommand() == this;
    hadProgress = progress != nullptr;
    ranOnWorker = !ui::IsUiThread();
    if (progress != nullptr) progress->SetProgress(50);
    input = context.GetParameterValue("input");
    if (raise) throw std::runtime_error("the command failed");
    finished = true;
  }

  std::promise<void> started;
  std::promise<void> release;
  // `input` and `raise` are not atomic: the test sets `raise` before the run and reads `input`
  // only after RunCommandAsync has returned.
  std::string input;
  bool raise = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> sameCommand{false};
  std::atomic<bool> hadProgress{false};
  std::atomic<bool> ranOnWorker{false};
};

class ConsoleFrontControllerViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  // `views_` is declared after `controller_` and so is destroyed before it; detaching it here
  // keeps the controller from holding a pointer to a destroyed recorder.
  void TearDown() override { controller_.SetMainFrame(nullptr); }

  // Releases the command's handler once it has started.
  std::thread Releaser(WaitingCommand& command) {
    // The test's own thread is inside RunCommandAsync while the handler waits, so the release has
    // to come from another thread. The caller must join it before the command goes, as the command
    // is captured by reference.
    return std::thread([&command] {
      command.started.get_future().wait();
      command.release.set_value();
    });
  }

  ConsoleFrontController controller_;
  ViewRecorder views_;
};

TEST_F(ConsoleFrontControllerViews, WithoutAMainWindowTheViewsAreNoneAndNothingReachesThem) {
  EXPECT_EQ(controller_.GetMainFrame(), nullptr);
  EXPECT_EQ(controller_.GetTreeViewController(), nullptr);
  EXPECT_EQ(controller_.GetSnapInsViewController(), nullptr);
  EXPECT_EQ(controller_.GetActiveSnapInView().Get(), nullptr);
  // A renamed server keeps its update records while there is no tree to rename it in.
  const HostID before("10.9.9.1", "3261");
  const HostID after("10.9.9.2", "3261");
  GetUpdateManager().AddHost(before.GetValueText());
  controller_.ChangeHostID(before, after);
  EXPECT_TRUE(GetUpdateManager().HasHost(before.GetValueText()));
  EXPECT_FALSE(GetUpdateManager().HasHost(after.GetValueText()));
  controller_.RefreshSelectedItem();
  controller_.OnStartup();

  // One recorder stands in for the main window, the tree and the details views, so the three
  // getters return the same object.
  controller_.SetMainFrame(&views_);
  EXPECT_EQ(controller_.GetMainFrame(), &views_);
  EXPECT_EQ(controller_.GetTreeViewController(), &views_);
  EXPECT_EQ(controller_.GetSnapInsViewController(), &views_);
  controller_.ChangeHostID(before, after);
  EXPECT_TRUE(GetUpdateManager().HasHost(after.GetValueText()));
  EXPECT_FALSE(GetUpdateManager().HasHost(before.GetValueText()));
  // The update manager outlives this test's controller, so the record is taken out again for the
  // tests that follow.
  GetUpdateManager().RemoveHost(after.GetValueText());
  // One entry only: the first ChangeHostID, RefreshSelectedItem and OnStartup ran before the
  // recorder was attached and left no trace in it.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{
                                std::string("ReplaceHostID ")
                                    .append(before.GetValueText())
                                    .append(" ")
                                    .append(after.GetValueText())}));
}

TEST_F(ConsoleFrontControllerViews, StartUpShowsTheServerListAndSelectedItemsGetTheirCommands) {
  controller_.SetMainFrame(&views_);
  controller_.OnStartup();
  controller_.RefreshSelectedItem();  // nothing selected: nothing to refresh
  auto* item = new RecordedItem(SnapinItem::kDevice, {}, {}, {});
  // `selected` takes over the item; the raw pointer stays usable for the check below only as long
  // as `selected` holds it.
  views_.selected.Reset(item);
  controller_.RefreshSelectedItem();
  EXPECT_EQ(item->commands, std::vector<unsigned>{32814});
  controller_.ShowItemInDetailsView(views_.selected);
  controller_.RefreshDetailsView(HostID());
  // The first two calls come from OnStartup, the third from ShowItemInDetailsView and the last
  // from RefreshDetailsView with an empty server. RefreshSelectedItem adds none, because its
  // command goes to the item itself.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{"SelectServersRoot", "ExpandFocusedRow",
                                                      "Details.SelectItem 19000000",
                                                      "Details.UpdatePages"}));
}

TEST_F(ConsoleFrontControllerViews, TheWaitIsLentOnceAndCommandIconsAreKeptById) {
  IWaitProcessController* wait = controller_.GetWaitProcessController(nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(controller_.GetWaitProcessController(nullptr), wait);
  EXPECT_EQ(controller_.GetCommandIcon(7), nullptr);
  const ui::Image first;
  const ui::Image second;
  // The controller keeps the image's address under the id: the second image for 7 replaces the
  // first, and an id never set, such as 8, gives null.
  controller_.SetCommandIcon(&first, 7);
  controller_.SetCommandIcon(&second, 7);
  EXPECT_EQ(controller_.GetCommandIcon(7), &second);
  EXPECT_EQ(controller_.GetCommandIcon(8), nullptr);
  std::string language;
  controller_.GetLanguage(language);
  EXPECT_EQ(language, "en-us");
}

TEST_F(ConsoleFrontControllerViews, ApplyingTheLanguageSavesTheConfigurationFile) {
  const std::string file = std::string(GetConfigurationManager().GetConfigFolder())
                               .append(ConfigurationManager::kConfigurationFileName);
  // An earlier test or the set-up may have left the file there; with it removed, its presence
  // afterwards shows that ApplyLanguage wrote it.
  std::remove(file.c_str());
  controller_.ApplyLanguage();
  EXPECT_TRUE(std::ifstream(file).good()) << file;
}

TEST_F(ConsoleFrontControllerViews, ACommandWithoutProgressRunsOnAWorkerAndReturnsAfterIt) {
  ui::testing::ModalScript script;
  WaitingCommand command;
  std::thread releaser = Releaser(command);
  CommandRun run(command);
  ASSERT_TRUE(controller_.RunCommandAsync(run.context, run.result, "Working", false, nullptr, false));
  // Checked before the releaser is joined, so that only RunCommandAsync itself can have waited for
  // the worker.
  EXPECT_TRUE(command.finished.load()) << "returned before its worker had ended";
  releaser.join();
  EXPECT_TRUE(command.sameCommand.load());
  EXPECT_TRUE(command.ranOnWorker.load());
  EXPECT_FALSE(command.hadProgress.load());
  EXPECT_EQ(command.input, "given");
  EXPECT_TRUE(script.dialogs_shown().empty()) << "no dialog without progress";
}

TEST_F(ConsoleFrontControllerViews, ACommandWithProgressShowsTheDialogUntilItsWorkerEnds) {
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog&) {});  // left to close itself when the command is over
  WaitingCommand command;
  command.raise = true;  // a raising command still ends its dialog
  std::thread releaser = Releaser(command);
  CommandRun run(command);
  // The call still returns true although the handler throws: the exception ends on the worker's
  // side and does not reach the caller.
  ASSERT_TRUE(controller_.RunCommandAsync(run.context, run.result, "Working", true, nullptr, true));
  releaser.join();
  EXPECT_TRUE(command.hadProgress.load());
  // Still false, which shows that the handler did leave by its exception, after it had recorded
  // its progress controller.
  EXPECT_FALSE(command.finished.load());
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{OperationProgressDialog::kPercentTemplateId});
}

}  // namespace
