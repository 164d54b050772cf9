// The scheduler while the task manager runs a batch behind the console's progress watcher: no
// pass runs, and the runs missed meanwhile are not queued.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/controller/scheduler/scheduler.h"
#include "console/controller/scheduler/tests/scheduler_fixture.h"
#include "console/controller/task_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "platform/ui/testing/modal_script.h"

namespace scheduler_testing {
namespace {

TEST_F(SchedulerTest, NoPassRunsWhileTheTaskManagerRunsABatchAndMissedRunsAreNotQueued) {
  Scheduler& scheduler = *GetScheduler();
  scheduler.AddTask(3, Task(5, "snapshot"));

  std::atomic<bool> release{false};
  class Waiting : public Delegates::DelegateBase {
   public:
    explicit Waiting(std::atomic<bool>& release) : release_(release) {}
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
  Ticks(1);
  EXPECT_EQ(log_, (Log{"snapshot"})) << "one run for the missed ones";
}

}  // namespace
}  // namespace scheduler_testing
