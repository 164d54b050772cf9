// The task that polls a server-side operation, against the scripted control peer on loopback
// whose "StartJob" answers the test's replies in turn.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "console/controller/task_delegate_async_command.h"
#include "console/controller/task_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using Delegates::LVFacade::TaskDelegateAsyncCommand;
using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

constexpr char kCommand[] = "<command name=\"StartJob\"></command>";

// Each test fills replies_ and then runs a task against the logged-in peer, while sends_ counts
// how often the command arrived. The replies must be set before the first send, because the
// responder takes the front of the queue without checking for an empty one.
class AsyncCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    listener_ = std::make_unique<ScriptedControlPeer>();
    listener_->Respond(ScriptedControlPeer::Match::kExact, kCommand, [this](const std::string&) {
      std::lock_guard<std::mutex> hold(lock_);
      ++sends_;
      // Cancelling from inside the responder puts the request in place before the task has its
      // reply, so the task meets it right after its first send.
      if (cancelOnSend_) GetTaskManager().GetCurrentSession()->Cancel();
      ControlReply reply = replies_.front();
      // The last reply stays in the queue and answers every further send, so a single "Pending"
      // stands for an operation that does not end.
      if (replies_.size() > 1) replies_.pop_front();
      return reply;
    });
    std::string error;
    ASSERT_TRUE(listener_->Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    // The address and port are read only after Start has succeeded, and the login needs both.
    host_ = HostID(listener_->address(), std::to_string(listener_->control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", listener_->password()), 0);
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }
  // The 0 after the command is the polling interval, so the cases poll again without a real wait.
  TaskDelegateAsyncCommand Task(const std::string& failureValue) {
    return TaskDelegateAsyncCommand(host_, SharedPtr<CLVResponse>(new CLVResponse), "Copying",
                                    kCommand, 0, "State", "Completed", failureValue, "Progress",
                                    0);
  }

  std::unique_ptr<ScriptedControlPeer> listener_;
  HostID host_;
  std::mutex lock_;
  std::deque<ControlReply> replies_;
  int sends_ = 0;
  bool cancelOnSend_ = false;
};

// In the first case "Pending" is neither the success nor the failure value, so the task asks
// again, and "completed" then matches "Completed": two sends. With an empty failure value the same
// "Pending" already ends the task as failed after one send.
TEST_F(AsyncCommandTest, PollsUntilTheSuccessOrFailureValue) {
  struct Case {
    const char* what;
    std::deque<ControlReply> replies;
    std::string failureValue;
    bool succeeded;
    int sends;
  };
  const Case cases[] = {
      {"success, case ignored",
       {ControlReply::Ok().Field("State", "Pending").Field("Progress", "37"),
        ControlReply::Ok().Field("State", "completed")},
       "Failed", true, 2},
      {"without a failure value a state that is not success is an error",
       {ControlReply::Ok().Field("State", "Pending")}, "", false, 1},
      {"the failure value ends it even without an error flag",
       {ControlReply::Ok().Field("State", "Pending"), ControlReply::Ok().Field("State", "Broken")},
       "broken", false, 2},
      {"an error reply", {ControlReply::Failure(500, "Internal error")}, "", false, 1},
  };
  for (const Case& c : cases) {
    {
      // The fixture is shared by all cases, so both the queue and the count start afresh for each.
      std::lock_guard<std::mutex> hold(lock_);
      replies_ = c.replies;
      sends_ = 0;
    }
    TaskDelegateAsyncCommand task = Task(c.failureValue);
    task.Invoke();
    EXPECT_EQ(task.IsSucceeded(), c.succeeded) << c.what;
    EXPECT_FALSE(task.HasSendFailed()) << c.what;
    EXPECT_EQ(sends_, c.sends) << c.what;
  }
}

TEST_F(AsyncCommandTest, AnOperationThatNeverEndsStopsAtTheOverallLimit) {
  replies_ = {ControlReply::Ok().Field("State", "Pending")};
  TaskDelegateAsyncCommand task = Task("Failed");
  // A limit of 0 is used up by the time the first reply is in, so exactly one send is expected and
  // no clock has to be moved.
  task.SetPollingLimit(0);
  task.Invoke();
  EXPECT_FALSE(task.IsSucceeded());
  EXPECT_TRUE(task.HasTimedOut());
  EXPECT_EQ(sends_, 1);
}

TEST_F(AsyncCommandTest, ACancelledSessionEndsThePollingAtOnce) {
  replies_ = {ControlReply::Ok().Field("State", "Pending")};
  cancelOnSend_ = true;
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  auto* task = new TaskDelegateAsyncCommand(host_, SharedPtr<CLVResponse>(new CLVResponse),
                                            "Copying", kCommand, 600000, "State", "Completed",
                                            "Failed", "", 0);
  // Holds a reference of its own, so the raw task pointer is still valid for the checks after the
  // session has run.
  const SharedPtr<Delegates::DelegateBase> kept =
      session->AddTask(SharedPtr<Delegates::DelegateBase>(task));
  session->SetShowProgress(false);
  ASSERT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_EQ(sends_, 1) << "no second send after the ten-minute interval";
  EXPECT_FALSE(task->IsSucceeded());
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kTaskFailed);
}

TEST_F(AsyncCommandTest, ALostServerIsASendFailure) {
  replies_ = {ControlReply::Ok().Field("State", "Pending")};
  listener_.reset();
  // Restarting the facade drops the connection made in SetUp, so the task finds neither a peer nor
  // a login. Initialising again also leaves TearDown something to shut down.
  LumivaneFacade::Shutdown();
  LumivaneFacade::Initialise(Profile::kConsole);
  TaskDelegateAsyncCommand task = Task("");
  task.Invoke();
  EXPECT_TRUE(task.HasSendFailed());
  EXPECT_FALSE(task.IsSucceeded());
}

}  // namespace
