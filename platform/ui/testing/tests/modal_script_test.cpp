// A modal answer that fails fatally ends its test at once: the run is cancelled instead of left
// open (a hang), nothing after it runs, and a later run is not answered. The failing tests are
// the disabled scenarios below, each run as a child process of this program, since the failure
// they show fails the test that has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/child_process.h"

namespace ui::testing {
namespace {

constexpr int kTemplate = 9301;
constexpr char kRanOn[] = "the test ran on";
constexpr char kSecondAnswered[] = "the next run was answered";

class ModalAnswerScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    std::string error;
    ASSERT_TRUE(DialogTemplateRegistry::Instance().LoadXml(
        R"(<dialogs><dialog id="9301" width="100" height="40" caption="Scenario">
             <control type="button" id="1" text="OK" x="10" y="20" width="40" height="14"/>
           </dialog></dialogs>)",
        &error))
        << error;
  }
  // The answer that fails, and one for the run after it, which must never be answered.
  void ScriptFailingAnswers() {
    script_.AnswerDialog([](Dialog&) { ASSERT_TRUE(false) << "the answer failed"; });
    script_.AnswerDialog([](Dialog& dialog) {
      std::puts(kSecondAnswered);
      dialog.EndDialog(id::kOk);
    });
  }
  static void RanOn() { std::puts(kRanOn); }

  ModalScript script_;
};

TEST_F(ModalAnswerScenario, DISABLED_AssertInTheAnswerToARunOfTheTest) {
  ScriptFailingAnswers();
  Dialog dialog(kTemplate);
  dialog.DoModal();
  RanOn();
  Dialog next(kTemplate);
  next.DoModal();
}

TEST_F(ModalAnswerScenario, DISABLED_AssertBeforeATaskDialogsAnswer) {
  TaskDialogAnswer answer;
  answer.button = id::kOk;
  answer.before = [](TaskDialog&) { ASSERT_TRUE(false) << "the answer failed"; };
  script_.AnswerTaskDialog(answer);
  TaskDialog dialog;
  dialog.SetContent("Go on?");
  dialog.SetCommonButtons(tdcb::kOk | tdcb::kCancel);
  dialog.DoModal();
  RanOn();
}

// The run opened by work the toolkit delivers while the test waits: the exception may not
// pass through the toolkit, so the test ends when its own wait next looks.
TEST_F(ModalAnswerScenario, DISABLED_AssertInTheAnswerToARunOpenedByQueuedWork) {
  ScriptFailingAnswers();
  Dialog dialog(kTemplate);
  bool ran = false;
  PostToUiThread([&] {
    dialog.DoModal();
    ran = true;
    Dialog next(kTemplate);
    next.DoModal();
  });
  PumpUntil([] { return false; }, 600'000);
  EXPECT_TRUE(ran);
  RanOn();
}

// A task dialog that closes itself as it is made: its run ends before the loop that would
// hand it to the observer, and the observer must not be handed a dialog that is gone.
class ClosedAtOnce : public TaskDialog {
 protected:
  void OnCreated() override { Close(id::kOk); }
};

TEST(ModalScriptTest, ARunThatEndedBeforeItWasHandedOverIsNotShown) {
  TestApplication();
  ModalScript script;
  {
    ClosedAtOnce dialog;
    dialog.SetContent("Closed at once");
    EXPECT_EQ(dialog.DoModal(), id::kOk);
  }
  ProcessPendingMessages();
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  EXPECT_EQ(script.unanswered(), 0);
}

TEST(ModalScriptTest, AFatalFailureInAnAnswerEndsItsTestAtOnce) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const char* scenario : {"AssertInTheAnswerToARunOfTheTest", "AssertBeforeATaskDialogsAnswer",
                               "AssertInTheAnswerToARunOpenedByQueuedWork"}) {
    SCOPED_TRACE(scenario);
    // A scenario that hung would be stopped at this guard, far below the wait it starts.
    const test_support::ChildProcess::RunResult run = test_support::ChildProcess::Run(
        self,
        {std::string("--gtest_filter=ModalAnswerScenario.DISABLED_") + scenario,
         "--gtest_also_run_disabled_tests"},
        {}, 120'000);
    EXPECT_EQ(run.exit_status, 1) << run.error << run.output;
    EXPECT_NE(run.output.find("the answer failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(AnswerFailed().what()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kRanOn), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kSecondAnswered), std::string::npos) << run.output;
  }
}

// An answer no run took says the dialog it was written for never came: it fails the test and
// names where it was scripted, unless it was scripted as one whose run may not come.
std::vector<std::string> g_reports;

TEST_F(ModalAnswerScenario, AnAnswerNoRunTookIsReportedUnlessItsRunMayNotCome) {
  g_reports.clear();
  int dialog_line = 0;
  int menu_line = 0;
  {
    ModalScript script([](const std::string& what) { g_reports.push_back(what); });
    script.AnswerDialog([](Dialog& shown) { shown.EndDialog(id::kOk); });
    dialog_line = __LINE__ + 1;
    script.AnswerDialog([](Dialog&) {});
    script.AnswerDialog([](Dialog&) {}, kMayNotCome);
    script.AnswerTaskDialog(PressButton(id::kOk), kMayNotCome);
    script.AnswerFileDialog({"/tmp/a"}, kMayNotCome);
    script.AnswerMenu(3, kMayNotCome);
    menu_line = __LINE__ + 1;
    script.AnswerMenu(4);
    Dialog dialog(kTemplate);
    EXPECT_EQ(dialog.DoModal(), id::kOk) << "the first answer was taken";
    EXPECT_TRUE(g_reports.empty()) << "reported before the script's end";
  }
  const std::string file = std::filesystem::path(__FILE__).filename().string();
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_NE(g_reports[0].find("The answer to a dialog scripted at"), std::string::npos) << g_reports[0];
  EXPECT_NE(g_reports[0].find(file + ":" + std::to_string(dialog_line) + " was never used"), std::string::npos)
      << g_reports[0];
  EXPECT_NE(g_reports[1].find("The answer to a pop-up menu scripted at"), std::string::npos) << g_reports[1];
  EXPECT_NE(g_reports[1].find(file + ":" + std::to_string(menu_line) + " was never used"), std::string::npos)
      << g_reports[1];
}

// A dialog whose first work in its loop waits behind a dialog of its own that ends by itself (a
// wait for a server, opened by the page it shows first): its own answer must run in its own
// loop once the wait has ended, not inside the wait's loop while that work is under way.
class WaitingAtFirst : public Dialog {
 public:
  WaitingAtFirst() : Dialog(kTemplate) {}
  bool waitEnded = false;

 protected:
  bool OnInitDialog() override {
    PostToUiThread([this] {
      Dialog wait(kTemplate);
      wait.SetEndsByItself(true);
      PostToUiThread([&wait] { wait.EndDialog(id::kOk); });
      wait.DoModal();
      waitEnded = true;
    });
    return Dialog::OnInitDialog();
  }
};

TEST_F(ModalAnswerScenario, AnAnswerWaitsForTheEndOfAWaitItsDialogOpenedFirst) {
  WaitingAtFirst dialog;
  bool endedFirst = false;
  script_.AnswerDialog([&](Dialog& shown) {
    endedFirst = dialog.waitEnded;
    shown.EndDialog(id::kOk);
  });
  EXPECT_EQ(dialog.DoModal(), id::kOk);
  EXPECT_TRUE(endedFirst) << "the answer ran inside the wait";
  EXPECT_EQ(script_.waits_shown(), std::vector<int>{kTemplate});
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>{kTemplate});
  EXPECT_EQ(script_.unanswered(), 0);
}

}  // namespace
}  // namespace ui::testing
