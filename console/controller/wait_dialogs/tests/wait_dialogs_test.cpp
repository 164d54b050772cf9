// The wait dialogs under the offscreen platform: the worker's result becomes the dialog's, the
// bar's pacing, the repeated call until the accepted status, and a closing user cancels the
// receive instead of leaving the worker behind.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "control_client/response.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"

namespace {

std::atomic<int> calls{0};
std::atomic<int> lastTimeout{0};

int ReplyCompletedOnThirdCall(const HostID&, CLVResponse* reply, const std::string& command,
                              int timeout, unsigned extra) {
  lastTimeout = timeout;
  const int call = ++calls;
  reply->Parse(call >= 3 ? "200 OK\r\nResult=Completed\r\n\r\n" : "200 OK\r\nResult=Running\r\n\r\n",
               command);
  return static_cast<int>(extra);
}

class WaitDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    calls = 0;
  }
};

TEST_F(WaitDialogs, TheWorkersResultIsTheDialogsAndTheTimeOutIsPassedOnlyWhenAsked) {
  CLVResponse reply;
  for (bool passTimeout : {true, false}) {
    CWaitForCompletion2 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe",
                               "Waiting~for the server", "", passTimeout, 7);
    dialog.DoModal();
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_EQ(dialog.GetResult(), 7);
    EXPECT_TRUE(dialog.IsSuccess()) << "a result other than 0";
    EXPECT_EQ(lastTimeout.load(), passTimeout ? 30 : CWaitForCompletion2::kUnlimitedTimeout);
  }
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(WaitDialogs, TheBarFillsInTheTimeOutAndStopsAtOneHundred) {
  CWaitForCompletion2 dialog(150, nullptr, nullptr, HostID(), nullptr, "", "Waiting", "", true, 0);
  EXPECT_DOUBLE_EQ(dialog.GetProgressStep(), 100.0 / 1500.0);
  for (int tick = 0; tick < 1499; ++tick) dialog.OnTick();
  EXPECT_LT(dialog.GetProgressTotal(), 100.0);
  for (int tick = 0; tick < 10; ++tick) dialog.OnTick();
  EXPECT_GE(dialog.GetProgressTotal(), 100.0 - 1e-9);
  EXPECT_LT(dialog.GetProgressTotal(), 100.0 + dialog.GetProgressStep());
}

TEST_F(WaitDialogs, TheRepeatingWaitCallsUntilTheReplyHasTheAcceptedStatus) {
  CLVResponse reply;
  reply.SetResultKey("Result");
  reply.SetAcceptedStatus("Completed");
  CWaitForCompletion3 dialog(30, nullptr, &ReplyCompletedOnThirdCall, HostID(), &reply, "probe",
                             "Waiting", "", false, 0);
  dialog.DoModal();
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(lastTimeout.load(), 30) << "the repeating wait always hands its time-out";
}

TEST_F(WaitDialogs, ClosingWhileTheWorkerRunsDoesNotEndTheDialog) {
  std::atomic<bool> release{false};
  static std::atomic<bool>* gate = nullptr;
  gate = &release;
  struct Blocking {
    static int Call(const HostID&, CLVResponse*, const std::string&, int, unsigned) {
      while (!gate->load()) std::this_thread::yield();
      return 1;
    }
  };
  CWaitForCompletion2 dialog(30, nullptr, &Blocking::Call, HostID(), nullptr, "", "Waiting", "",
                             true, 0);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& shown) {
    shown.Send(ui::msg::kClose);  // the user closes it: the receive is aborted, the dialog stays
    EXPECT_FALSE(dialog.IsDone());
    release = true;  // the worker ends; the dialog then closes by itself
  });
  dialog.DoModal();
  EXPECT_TRUE(dialog.IsDone());
  EXPECT_EQ(dialog.GetResult(), 1);
}

}  // namespace
