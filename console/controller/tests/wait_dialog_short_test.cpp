// The plug-ins' wait: a worker's EndWait closes it, a nested BeginWait shows no second dialog,
// and an EndWait that comes before the window exists still ends the wait.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "console/controller/wait_dialog_short.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

namespace {

TEST(WaitDialogShort, TheWorkersEndWaitClosesItAndANestedBeginOnlyChangesTheText) {
  ui::testing::TestApplication();
  WaitDialogShort wait;
  ui::testing::ModalScript script;
  std::thread worker;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetDlgItemText(WaitDialogShort::kTextId), "Copying");
    EXPECT_EQ(wait.BeginWait("Still copying"), 0);
    EXPECT_EQ(dialog.GetDlgItemText(WaitDialogShort::kTextId), "Still copying");
    bool result = false;
    std::string text;
    EXPECT_TRUE(wait.GetWaitResult(result, text)) << "the window exists";
    worker = std::thread([&] { wait.EndWait(true, "copied"); });
  });
  wait.BeginWait("Copying");
  worker.join();
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{WaitDialogShort::kTemplateId});
  bool result = false;
  std::string text;
  EXPECT_FALSE(wait.GetWaitResult(result, text)) << "the window is gone";
  EXPECT_TRUE(result);
  EXPECT_EQ(text, "copied");
}

TEST(WaitDialogShort, AnEndBeforeTheWindowExistsStillEndsTheWait) {
  ui::testing::TestApplication();
  WaitDialogShort wait;
  bool result = true;
  std::string text;
  wait.EndWait(false, "refused");
  EXPECT_FALSE(wait.GetWaitResult(result, text));
  EXPECT_FALSE(result);
  EXPECT_EQ(text, "refused");

  // The plug-in's worker ends while the dialog is still being made.
  ui::testing::ModalScript script;
  // Leaves the run to the code under test; a run that ends as it is made is never handed over.
  script.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);
  struct EndingEarly : WaitDialogShort {
    bool OnInitDialog() override {
      EndWait(true, "done early");
      return WaitDialogShort::OnInitDialog();
    }
  } early;
  early.BeginWait("Working");
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_TRUE(early.GetWaitResult(result, text) == false && result);
}

}  // namespace
