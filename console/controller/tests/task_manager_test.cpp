// The task manager without a progress dialog installed: the batch runs on its worker at once,
// in order, stops at the first failure, and an exception escaping a task fails the batch.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/controller/task_manager.h"
#include "platform/os/thread.h"
#include "platform/ui/testing/test_application.h"

namespace {

// Runs scripted batches through the global task manager and checks which tasks ran, the session's
// result code and its error text. Each Recording writes its name to a log owned by the test and
// notes, from inside Invoke, whether the manager was busy and which thread it was on. The results
// are read as soon as RunSession returns, so the checks rely on the batch being over by then.
class Recording : public Delegates::DelegateBase {
 public:
  enum class Outcome { kSucceeds, kFails, kRaises };
  Recording(std::vector<std::string>& log, std::string name, Outcome outcome)
      : log_(log), outcome_(outcome) {
    name_ = std::move(name);
  }
  void Invoke() override {
    log_.push_back(name_);
    // Sampled while the task runs, because the manager is idle again and has no current session
    // once RunSession has returned.
    sawBusy = GetTaskManager().IsBusy() && GetTaskManager().GetCurrentSession().Get() != nullptr;
    onWorker = os::CurrentThreadId() != uiThread;
    // The throw follows the log entry, so a raising task still counts as run: the third case logs
    // t0 but not t1.
    if (outcome_ == Outcome::kRaises) throw std::runtime_error("server gone");
  }
  bool IsSucceeded() override { return outcome_ == Outcome::kSucceeds; }
  std::string GetErrorText() override { return name_ + " failed"; }
  bool sawBusy = false;
  bool onWorker = false;
  // Taken when the object is built, which the test does on its own thread, so Invoke has an id to
  // compare the worker's with.
  uint32_t uiThread = os::CurrentThreadId();

 private:
  std::vector<std::string>& log_;
  Outcome outcome_;
};

using Outcome = Recording::Outcome;

TEST(TaskManager, RunsTasksInOrderOnItsWorkerAndStopsAtTheFirstFailure) {
  ui::testing::TestApplication();
  struct Case {
    std::vector<Outcome> outcomes;
    std::vector<std::string> ran;
    int32_t code;
    std::string error;
  };
  const Case cases[] = {
      {{Outcome::kSucceeds, Outcome::kSucceeds}, {"t0", "t1"}, TaskManagerSession::kSucceeded, ""},
      {{Outcome::kSucceeds, Outcome::kFails, Outcome::kSucceeds}, {"t0", "t1"},
       TaskManagerSession::kTaskFailed, "t1 failed"},
      {{Outcome::kRaises, Outcome::kSucceeds}, {"t0"}, TaskManagerSession::kTaskFailed,
       "IDS_ERR_MSG_FUNCTION_FAILED_DURING_EXECUTION"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
    // Raw pointers give access to Recording's own fields after the run; they stay valid because
    // kept shares ownership of the same objects.
    std::vector<Recording*> tasks;
    std::vector<SharedPtr<Delegates::DelegateBase>> kept;  // the run empties the session's list
    for (Outcome outcome : c.outcomes) {
      // The size is read before the push, so names start at t0 and match the position in the
      // batch.
      tasks.push_back(new Recording(log, "t" + std::to_string(tasks.size()), outcome));
      kept.push_back(session->AddTask(SharedPtr<Delegates::DelegateBase>(tasks.back())));
    }
    ASSERT_TRUE(GetTaskManager().RunSession(session, true));
    EXPECT_EQ(log, c.ran);
    EXPECT_EQ(session->GetResultCode(), c.code);
    EXPECT_EQ(session->GetErrorText().empty(), c.error.empty());
    // An expected text with IDS_ in it is a string id, so for that case only the presence of a
    // text is checked, just above.
    if (!c.error.empty() && c.error.find("IDS_") == std::string::npos) {
      EXPECT_EQ(session->GetErrorText(), c.error);
    }
    // The first task is the one that runs in every case, so its flags are always filled in.
    EXPECT_TRUE(tasks[0]->sawBusy);
    EXPECT_TRUE(tasks[0]->onWorker);
    EXPECT_FALSE(GetTaskManager().IsBusy());
    EXPECT_EQ(GetTaskManager().GetCurrentSession().Get(), nullptr);
  }
}

TEST(TaskManager, AnEmptySessionRunsNothingAndAnEmptyPointerIsRefused) {
  ui::testing::TestApplication();
  EXPECT_TRUE(GetTaskManager().RunSession(GetTaskManager().CreateSession(), true));
  EXPECT_FALSE(GetTaskManager().RunSession(SharedPtr<TaskManagerSession>(), true));
  EXPECT_FALSE(GetTaskManager().IsBusy());
}

}  // namespace
