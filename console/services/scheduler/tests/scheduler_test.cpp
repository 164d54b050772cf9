// The scheduler's timer passes under a manual clock: when tasks run, what registration, pause,
// resume and stop do, and that no pass runs while the task manager runs a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/task_manager.h"
#include "console/services/scheduler/scheduler.h"
#include "console/services/scheduler/scheduler_task.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace {

// A task that leaves its name in a log shared by all tasks of a test, so the log shows both which
// tasks ran and in what order.
class CountingTask : public SchedulerTask {
 public:
  CountingTask(int period, std::vector<std::string>& log, std::string name, bool raise = false)
      : SchedulerTask(SharedPtr<SchedulerTimeObject>(new SchedulerTimeObject(period))),
        log_(log),
        name_(std::move(name)),
        raise_(raise) {}
  void Run() override {
    // The name is logged before the throw, so a failing run still shows in the log.
    log_.push_back(name_);
    if (raise_) throw std::runtime_error("task failed");
  }

 private:
  // Refers to the fixture's log; the task must not run after the fixture is gone, which TearDown
  // ensures by destroying the scheduler first.
  std::vector<std::string>& log_;
  std::string name_;
  bool raise_;
};

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(mainWindow_.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
    // The window must exist by now, because the scheduler is created on it; TearDown goes the
    // opposite way, scheduler first and window last.
    ASSERT_TRUE(CreateScheduler(&mainWindow_));
  }
  void TearDown() override {
    DestroyScheduler();
    mainWindow_.Destroy();
  }

  SharedPtr<SchedulerTask> Task(int period, const std::string& name, bool raise = false) {
    return SharedPtr<SchedulerTask>(new CountingTask(period, log_, name, raise));
  }
  // Moves the clock on by whole timer periods, letting each tick fire.
  void Ticks(int count) {
    // The clock moves one period at a time and the messages are handled in between, so four ticks
    // give four separate timer passes and not one late one.
    for (int i = 0; i < count; ++i) {
      clock_.Advance(Scheduler::kTimerPeriodMs);
      ui::ProcessPendingMessages();
    }
  }

  os::ManualClock clock_;
  // Declared after the clock so that it is destroyed first: the override ends while the clock it
  // refers to still exists.
  os::ScopedClockOverride useClock_{clock_};
  ui::Window mainWindow_;
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

TEST_F(SchedulerTest, TasksRunAtTheFirstTickAPeriodAfterTheirLastRun) {
  Scheduler& scheduler = *GetScheduler();
  // The run state is 2 while nothing is registered and becomes 1 with the first tasks.
  EXPECT_EQ(scheduler.GetRunState(), 2);
  scheduler.AddTask(1, Task(30, "thirty"));
  scheduler.AddTask(3, Task(5, "five"));
  scheduler.AddTask(9, Task(0, "never"));
  EXPECT_EQ(scheduler.GetRunState(), 1);
  Ticks(1);
  EXPECT_EQ(log_, (Log{"five"}));
  Ticks(5);
  // A tick is 5 s. Ticks 1 to 5 run only "five"; tick 6, at 30 s, runs id 1 before id 3, hence
  // "thirty" ahead of the last "five".
  EXPECT_EQ(log_, (Log{"five", "five", "five", "five", "five", "thirty", "five"}))
      << "at the sixth tick 30 s have passed; ids run in order";
  // Twelve ticks make 60 s, so the 30 s task has run at ticks 6 and 12.
  Ticks(6);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "thirty"), 2);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "never"), 0) << "period 0 is never due";
}

TEST_F(SchedulerTest, RegisteringAnIdTwiceKeepsTheFirstTaskAndRearmsIt) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(2, Task(5, "first"));
  scheduler.PauseTask(2);
  // The id is taken, so "second" is discarded; the call still undoes the pause, and the first task
  // runs at the next tick.
  scheduler.AddTask(2, Task(5, "second"));
  Ticks(1);
  EXPECT_EQ(log_, (Log{"first"}));
}

TEST_F(SchedulerTest, APausedTaskRunsAgainAtTheFirstTickAfterResumeOnceItsPeriodPassed) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(2, Task(10, "refresh"));
  Ticks(2);
  EXPECT_EQ(log_, (Log{"refresh"}));
  scheduler.PauseTask(2);
  EXPECT_TRUE(scheduler.HasTask(2));
  // The last run was at 10 s and these ticks lead to 40 s. Pausing keeps the task registered but
  // does not move its last run, so it is overdue on resuming and runs once at 45 s, not once for
  // each period missed.
  Ticks(6);
  EXPECT_EQ(log_.size(), 1u);
  scheduler.ResumeTask(2);
  Ticks(1);
  EXPECT_EQ(log_.size(), 2u) << "30 s have passed since the last run";
  scheduler.RemoveTask(2);
  EXPECT_FALSE(scheduler.HasTask(2));
  Ticks(4);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(SchedulerTest, AFailingTaskEndsThePassAndTheNextTickRunsNormally) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(1, Task(5, "failing", true));
  scheduler.AddTask(2, Task(5, "after"));
  Ticks(1);
  // Both tasks are due, but the exception from id 1 ends the pass before id 2 gets its turn.
  EXPECT_EQ(log_, (Log{"failing"}));
  // Without this the failing task, having the lower id, would be first in the next pass again.
  scheduler.RemoveTask(1);
  Ticks(1);
  EXPECT_EQ(log_, (Log{"failing", "after"}));
}

TEST_F(SchedulerTest, NoPassRunsWhileTheTaskManagerRunsABatchAndMissedRunsAreNotQueued) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(3, Task(5, "snapshot"));

  // Declared before the delegate that refers to it; atomic because the dialog handler sets it
  // while the worker thread polls it.
  std::atomic<bool> release{false};
  class Waiting : public Delegates::DelegateBase {
   public:
    explicit Waiting(std::atomic<bool>& release) : release_(release) {}
    // Holds the batch open until the test lets go. It yields rather than sleeps, since a sleep on
    // the manual clock would need the clock moved to end.
    void Invoke() override {
      while (!release_.load()) std::this_thread::yield();
    }
    bool IsSucceeded() override { return true; }
    std::string GetErrorText() override { return {}; }

   private:
    std::atomic<bool>& release_;
  };
  InstallCommonProgressWatcher();
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new Waiting(release)));
  ui::testing::ModalScript script;
  // The answer must be scripted before RunSession, which does not return until the batch is over;
  // the handler runs inside that call.
  script.AnswerDialog([&](ui::Dialog&) {
    Ticks(4);  // inside the batch's modal loop: every tick finds the task manager busy
    EXPECT_TRUE(log_.empty());
    release = true;
    // The full bar's second, on the worker. Only a sleeper will do: the worker may still count
    // as blocked in its wait for the dialog's go-ahead, and moving the clock before its sleep
    // begins would leave that sleep, and the test, waiting for ever.
    clock_.AwaitSleepers(1);
    clock_.Advance(1000);
  });
  GetTaskManager().RunSession(session, true);
  // The clock stood at 21 s after four ticks and the extra second. This tick takes it to 26 s, and
  // the task, due since 5 s, runs a single time.
  Ticks(1);
  EXPECT_EQ(log_, (Log{"snapshot"})) << "one run for the missed ones";
}

TEST_F(SchedulerTest, AfterStopNoTaskIsRegisteredAndAnAddStartsANewTimer) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(1, Task(5, "a"));
  scheduler.AddTask(4, Task(5, "b"));
  scheduler.Stop();
  EXPECT_FALSE(scheduler.HasTask(1));
  EXPECT_FALSE(scheduler.HasTask(4));
  EXPECT_FALSE(scheduler.HasTimer(Scheduler::kTimerId));
  // Two periods pass without a run, so the stop has dropped the tasks themselves and not just
  // hidden their ids.
  Ticks(2);
  EXPECT_TRUE(log_.empty());
  // Id 1 is free again after the stop, so this is a new registration: "c" runs, not the earlier
  // "a".
  scheduler.AddTask(1, Task(5, "c"));
  Ticks(1);
  EXPECT_EQ(log_, (Log{"c"}));
}

TEST_F(SchedulerTest, OneSchedulerPerConsole) {
  EXPECT_FALSE(CreateScheduler(&mainWindow_));
  // TearDown makes this call a second time, then with no scheduler left.
  DestroyScheduler();
  EXPECT_EQ(GetScheduler(), nullptr);
}

}  // namespace
