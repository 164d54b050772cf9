// The suite base of the scheduler's tests: a scheduler over a hidden main window whose timer
// passes come under a manual clock, and tasks that log their runs.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/scheduler/scheduler.h"
#include "console/controller/scheduler/scheduler_task.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace scheduler_testing {

class CountingTask : public SchedulerTask {
 public:
  CountingTask(int period, std::vector<std::string>& log, std::string name, bool raise = false)
      : SchedulerTask(SharedPtr<SchedulerTimeObject>(new SchedulerTimeObject(period))),
        log_(log),
        name_(std::move(name)),
        raise_(raise) {}
  void Run() override {
    log_.push_back(name_);
    if (raise_) throw std::runtime_error("task failed");
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool raise_;
};

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(mainWindow_.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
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
    for (int i = 0; i < count; ++i) {
      clock_.Advance(Scheduler::kTimerPeriodMs);
      ui::ProcessPendingMessages();
    }
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
  ui::Window mainWindow_;
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

}  // namespace scheduler_testing
