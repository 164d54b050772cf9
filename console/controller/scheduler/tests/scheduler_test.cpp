// The scheduler's timer passes under a manual clock: when tasks run, what registration, pause,
// resume and stop do (that no pass runs while the task manager runs a batch is the progress
// watcher's test, console/shell/waits/tests/scheduler_batch_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/scheduler/scheduler.h"
#include "console/controller/scheduler/scheduler_task.h"
#include "console/controller/scheduler/tests/scheduler_fixture.h"

namespace scheduler_testing {
namespace {

TEST_F(SchedulerTest, TasksRunAtTheFirstTickAPeriodAfterTheirLastRun) {
  Scheduler& scheduler = *GetScheduler();
  EXPECT_EQ(scheduler.GetRunState(), 2);
  scheduler.AddTask(1, Task(30, "thirty"));
  scheduler.AddTask(3, Task(5, "five"));
  scheduler.AddTask(9, Task(0, "never"));
  EXPECT_EQ(scheduler.GetRunState(), 1);
  Ticks(1);
  EXPECT_EQ(log_, (Log{"five"}));
  Ticks(5);
  EXPECT_EQ(log_, (Log{"five", "five", "five", "five", "five", "thirty", "five"}))
      << "at the sixth tick 30 s have passed; ids run in order";
  Ticks(6);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "thirty"), 2);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "never"), 0) << "period 0 is never due";
}

TEST_F(SchedulerTest, RegisteringAnIdTwiceKeepsTheFirstTaskAndRearmsIt) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(2, Task(5, "first"));
  scheduler.PauseTask(2);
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
  EXPECT_EQ(log_, (Log{"failing"}));
  scheduler.RemoveTask(1);
  Ticks(1);
  EXPECT_EQ(log_, (Log{"failing", "after"}));
}

TEST_F(SchedulerTest, AfterStopNoTaskIsRegisteredAndAnAddStartsANewTimer) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(1, Task(5, "a"));
  scheduler.AddTask(4, Task(5, "b"));
  scheduler.Stop();
  EXPECT_FALSE(scheduler.HasTask(1));
  EXPECT_FALSE(scheduler.HasTask(4));
  EXPECT_FALSE(scheduler.HasTimer(Scheduler::kTimerId));
  Ticks(2);
  EXPECT_TRUE(log_.empty());
  scheduler.AddTask(1, Task(5, "c"));
  Ticks(1);
  EXPECT_EQ(log_, (Log{"c"}));
}

TEST_F(SchedulerTest, OneSchedulerPerConsole) {
  EXPECT_FALSE(CreateScheduler(&mainWindow_));
  DestroyScheduler();
  EXPECT_EQ(GetScheduler(), nullptr);
}

}  // namespace
}  // namespace scheduler_testing
