#include <gtest/gtest.h>

#include "mirror_plugin/runtime/async_task.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

// A task whose work waits until the test lets it finish.
class GatedTask final : public CAsyncTaskCustom {
 public:
  GatedTask() : CAsyncTaskCustom(0x100000002ull, kTaskCreateSnapshot) {}
  ~GatedTask() override { Stop(); }
  void Finish() { gate_.Set(); }

 protected:
  uint32_t ExecuteTask() override {
    os::WaitForOne(gate_, os::kInfinite);
    return 0;
  }

 private:
  os::Event gate_{os::EventReset::kManual, false};
};

TEST(AsyncTaskTest, RunReportsRunningUntilTheWorkEndsAndASecondRunLeavesItAlone) {
  GatedTask task;
  EXPECT_EQ(task.GetStatus(), kTaskDone);
  EXPECT_EQ(task.StartTime(), 0);
  EXPECT_EQ(task.RemainsFinished(), 0u);
  ASSERT_EQ(task.Run(), 0u);
  EXPECT_EQ(task.GetStatus(), kTaskRunning);
  EXPECT_GT(task.StartTime(), 0);

  // A second start of the running task is refused and its status stays as it was.
  EXPECT_EQ(task.Run(), 183u);
  EXPECT_EQ(task.GetStatus(), kTaskRunning);
  EXPECT_EQ(task.GetError(), 0u);
  EXPECT_EQ(task.RemainsFinished(), 0u);

  task.Finish();
  task.Stop();  // waits for the work when it has not ended yet
  EXPECT_EQ(task.GetStatus(), kTaskDone);
  EXPECT_EQ(task.GetTaskId(), 0x100000002ull);
  EXPECT_TRUE(task.IsType(0xD));
  EXPECT_FALSE(task.IsType(0x2));
}

TEST(AsyncTaskTest, StopOfATaskThatNeverRanSaysSoAndDoesNotBlock) {
  GatedTask task;
  EXPECT_EQ(task.Stop(), 1168u);
}

TEST(AsyncTaskTest, StopWaitsForTheRunningWorkAndTheTaskMayRunAgain) {
  GatedTask task;
  ASSERT_EQ(task.Run(), 0u);
  task.Finish();
  task.Stop();
  EXPECT_EQ(task.GetStatus(), kTaskDone);
  EXPECT_EQ(task.Stop(), 1168u);
  ASSERT_EQ(task.Run(), 0u);  // the gate is open: this run ends by itself
  task.Stop();
  EXPECT_EQ(task.GetStatus(), kTaskDone);
}

}  // namespace
}  // namespace duplane
