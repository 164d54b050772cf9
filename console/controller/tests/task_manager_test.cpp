// The task manager runs a batch behind its wait dialog and returns when every delegate ran.
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/controller/task_manager.h"
#include "platform/ui/testing/test_application.h"

namespace {

class Counting : public Delegates::DelegateBase {
 public:
  explicit Counting(bool raise) : raise_(raise) { name_ = raise ? "raising" : "counting"; }
  void Invoke() override {
    sawBusy = GetTaskManager().IsBusy();
    if (raise_) throw std::runtime_error("server gone");
    result_ = 42;
  }
  bool IsSucceeded() override { return result_ == 42; }
  std::string GetErrorText() override { return {}; }
  bool sawBusy = false;

 private:
  bool raise_;
};

TEST(TaskManager, RunsEveryDelegateOnItsWorkerAndNotesWhatTheyRaise) {
  ui::testing::TestApplication();
  TaskManagerSession session("Refreshing", "");
  auto* raising = new Counting(true);
  auto* counting = new Counting(false);
  session.AddDelegate(SharedPtr<Delegates::DelegateBase>(raising));
  session.AddDelegate(SharedPtr<Delegates::DelegateBase>(counting));
  ASSERT_TRUE(GetTaskManager().Run(session));
  EXPECT_FALSE(GetTaskManager().IsBusy());
  EXPECT_TRUE(raising->sawBusy);
  EXPECT_TRUE(counting->IsSucceeded()) << "the batch went on after the exception";
  EXPECT_EQ(counting->GetResult(), 42);
  EXPECT_EQ(session.GetErrors(), "raising: server gone\n");
}

}  // namespace
