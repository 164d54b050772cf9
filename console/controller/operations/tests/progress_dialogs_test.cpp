// The dialogs that show an asynchronous operation: the progress dialog refreshed once a second
// from the operation's reports, closing on the first tick after completion, and the wait of open
// length that closes on its outcome even when it arrives before the window shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "console/controller/operations/operation_progress_dialog.h"
#include "console/controller/operations/wait_dialog_unknown_time.h"
#include "console/controller/wait_dialogs/wait_dlg.h"
#include "platform/os/clock.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

int Bar(ui::Dialog& dialog) {
  auto* bar = dialog.GetControl<ui::ProgressBar>(OperationProgressDialog::kProgressId);
  return bar != nullptr ? bar->GetPos() : -1;
}

class ProgressDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::TestApplication(); }
  // One refresh period on the manual clock, then the UI's turn until `done`.
  bool Tick(const std::function<bool()>& done) {
    clock_.Advance(OperationProgressDialog::kRefreshMs);
    return ui::testing::PumpUntil(done);
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(ProgressDialogsTest, ThePercentDialogShowsReportsOnItsTickAndClosesOnTheTickAfterCompletion) {
  OperationProgressDialog dialog("Copying~<Hyperlink>disk1</Hyperlink>", true, false, "Copying",
                                 nullptr);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& shown) {
    EXPECT_EQ(shown.GetText(), "Copying");
    EXPECT_FALSE(shown.GetDlgItem(ui::id::kCancel)->IsVisible()) << "no cancel allowed";
    const std::string markup = dialog.GetShownMarkup();
    EXPECT_NE(markup.find("Copying<LineBreak/>&lt;Hyperlink&gt;disk1"), std::string::npos) << markup;
    std::thread([&] { dialog.SetProgress(40); }).join();
    EXPECT_EQ(Bar(shown), 0) << "nothing moves before the tick";
    ASSERT_TRUE(Tick([&] { return Bar(shown) == 40; }));
    ASSERT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("waits", "operation_progress")));
    ui::testing::PressKey(shown, ui::testing::Key::kEscape);
    shown.Send(ui::msg::kClose);
    EXPECT_TRUE(ui::Window::IsWindow(shown.handle())) << "Esc and close wait for completion";
    dialog.SetCompleted();
    clock_.Advance(OperationProgressDialog::kRefreshMs);  // the next tick ends the run
  });
  EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
  EXPECT_TRUE(dialog.IsCompleted());
}

TEST_F(ProgressDialogsTest, TheAnimationDialogPausesHalfASecondBeforeClosingAndEnterEndsAnyDialog) {
  {
    OperationProgressDialog dialog("Starting", false, false, "Starting", nullptr);
    dialog.SetCompleted();
    std::thread pause([&] {
      clock_.AwaitBlockedWaiters(1);  // the UI thread's pause with the animation stopped
      clock_.Advance(OperationProgressDialog::kClosingPauseMs);
    });
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog&) { clock_.Advance(OperationProgressDialog::kRefreshMs); });
    EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
    pause.join();
    EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CWaitDlg::kTemplateId});
  }
  OperationProgressDialog dialog("Running", true, false, "Running", nullptr);
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog& shown) { ui::testing::PressKey(shown, ui::testing::Key::kEnter); });
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_FALSE(dialog.IsCompleted());
}

TEST_F(ProgressDialogsTest, TheOpenLengthWaitClosesOnItsOutcomeAlsoWhenItCameBeforeTheWindow) {
  struct Case {
    const char* what;
    std::function<void(CWaitDialogUnknownTime&)> outcome;
    int state;
  } cases[] = {
      {"completed", [](CWaitDialogUnknownTime& d) { d.Complete(); }, CWaitDialogUnknownTime::kCompleted},
      {"through the controller", [](CWaitDialogUnknownTime& d) { d.SetCompleted(); }, CWaitDialogUnknownTime::kCompleted},
      {"cancelled", [](CWaitDialogUnknownTime& d) { d.Cancelled(); }, CWaitDialogUnknownTime::kCancelled},
      {"failed", [](CWaitDialogUnknownTime& d) { d.Failed("Copy failed", "disk full"); }, CWaitDialogUnknownTime::kFailed},
  };
  for (const Case& c : cases) {
    for (bool beforeShown : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (beforeShown ? ", before the window" : ", while shown"));
      CWaitDialogUnknownTime dialog("Waiting for <b>the server</b>", 0, nullptr);
      if (beforeShown) c.outcome(dialog);
      ui::testing::ModalScript script;
      script.AnswerDialog([&](ui::Dialog& shown) {
        EXPECT_NE(dialog.GetShownMarkup().find("Waiting for &lt;b&gt;the server"), std::string::npos);
        ui::testing::PressKey(shown, ui::testing::Key::kEscape);
        if (!beforeShown) {
          EXPECT_TRUE(ui::Window::IsWindow(shown.handle())) << "Esc does nothing";
          std::thread([&] { c.outcome(dialog); }).join();
        }
      });
      EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
      EXPECT_EQ(dialog.GetState(), c.state);
    }
  }
  CWaitDialogUnknownTime failed("Waiting", 0, nullptr);
  failed.Failed("Copy failed", "disk full");
  failed.Complete();  // the first outcome stays
  EXPECT_EQ(failed.GetState(), CWaitDialogUnknownTime::kFailed);
  EXPECT_EQ(failed.GetFailureText(), "Copy failed");
  EXPECT_EQ(failed.GetFailureDetails(), "disk full");
}

}  // namespace
