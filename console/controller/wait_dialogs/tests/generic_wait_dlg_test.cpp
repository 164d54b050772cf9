// The generic wait over a list of task delegates under the offscreen platform: the list runs
// until a task fails, the opening text and the later captions, and a task that raises.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/delegates/wait_dlg_delegate.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/temporary_folder.h"

namespace {

class GenericWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    static test_support::TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
};

// A task of the generic wait with its own code and caption.
class CodedTask : public WaitDlgDelegate {
 public:
  CodedTask(int code, std::string caption, std::vector<std::string>* ran)
      : code_(code), caption_(std::move(caption)), ran_(ran) {}
  void Run() override { ran_->push_back(caption_); }
  WDResult GetResult() override { return WDResult(code_, "code " + std::to_string(code_)); }
  bool IsSucceeded() override { return code_ == 0; }
  std::string GetCaption() override { return caption_; }

 private:
  int code_;
  std::string caption_;
  std::vector<std::string>* ran_;
};

TEST_F(GenericWaitTest, TheGenericWaitRunsItsTasksUntilOneFails) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::vector<std::string> ran;
    int code;
  } cases[] = {
      {"no task", {}, {}, 0},
      {"all succeed", {0, 0}, {"t0", "t1"}, 0},
      {"the second fails", {0, 7, 0}, {"t0", "t1"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ran;
    GenericWaitDlg dialog("Receiving Events...", nullptr);
    for (size_t i = 0; i < c.codes.size(); ++i) {
      dialog.AppendDelegate(SharedPtr<WaitDlgDelegate>(new CodedTask(c.codes[i], "t" + std::to_string(i), &ran)));
    }
    EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(dialog.GetTaskResult().code, c.code);
  }
}

// A run ended from outside (a script cancels it, the application quits) while its task still
// runs: the run returns once the task has ended, and a task that hands the window thread work
// meanwhile has it done, so neither waits for the other for ever.
TEST_F(GenericWaitTest, ARunEndedFromOutsideReturnsOnceItsTaskHandingWorkHasEnded) {
  ui::testing::ModalScript script;
  std::atomic<bool> runEnded{false};
  std::atomic<bool> handedWorkRan{false};
  std::atomic<bool> taskEnded{false};
  script.AnswerDialog([&](ui::Dialog& shown) {
    shown.EndDialog(ui::id::kCancel);
    runEnded = true;
    runEnded.notify_all();
  });
  GenericWaitDlg dialog("Adding...", nullptr);
  dialog.AddDelegate(
      [&] {
        runEnded.wait(false);  // the run is over before the task hands its work over
        ui::InvokeOnUiThread([&] { handedWorkRan = true; });
        taskEnded = true;
      },
      "");
  dialog.DoModal();
  EXPECT_TRUE(taskEnded) << "the run returned before its task ended";
  EXPECT_TRUE(handedWorkRan);
}

TEST_F(GenericWaitTest, TheOpeningTextBreaksAtTildeWhileALaterCaptionShowsItAsItStands) {
  GenericWaitDlg dialog("Reading partners~of <Hyperlink>mirror</Hyperlink>", nullptr);
  std::string opening;
  std::string captioned;
  ui::testing::DoneFlag shownCaption;
  std::atomic<bool> release{false};
  dialog.AddDelegate([&] { while (!release.load()) std::this_thread::yield(); }, "");
  dialog.AddDelegate([&] { shownCaption.Set(); while (release.load()) std::this_thread::yield(); },
                     "Step~two");
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& shown) {
    opening = dialog.GetShownMarkup(CWaitDlg::kMainTextId);
    ASSERT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("waits", "generic_wait")));
    release = true;  // the first task ends; its empty caption left the text alone
    ASSERT_TRUE(ui::testing::PumpUntil(shownCaption));
    ASSERT_TRUE(ui::testing::PumpUntil(
        [&] { return dialog.GetShownMarkup(CWaitDlg::kMainTextId).find("Step") != std::string::npos; }));
    captioned = dialog.GetShownMarkup(CWaitDlg::kMainTextId);
    release = false;
  });
  dialog.DoModal();
  EXPECT_NE(opening.find("Reading partners<LineBreak/>of &lt;Hyperlink&gt;mirror"), std::string::npos) << opening;
  EXPECT_EQ(opening.find("<Hyperlink"), std::string::npos);
  EXPECT_NE(captioned.find("Step~two"), std::string::npos) << captioned;
}

TEST_F(GenericWaitTest, ATaskThatRaisesStopsTheListWithAFailingResultAndTheDialogCloses) {
  std::vector<std::string> ran;
  GenericWaitDlg dialog("Working", nullptr);
  dialog.AddDelegate(std::function<void()>(), "empty");  // an empty function raises
  dialog.AppendDelegate(SharedPtr<WaitDlgDelegate>(new CodedTask(0, "after", &ran)));
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(dialog.GetTaskResult().code, GenericWaitDlg::kRaisedCode);
  EXPECT_EQ(dialog.GetTaskResult().text, "Function failed during Execution");
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(ui::Window::IsWindow(dialog.handle()));
}

}  // namespace
