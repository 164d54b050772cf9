/*
 * Runs task dialogs and message boxes through real modal runs. A test typically configures a
 * dialog, queues an answer on a ModalScript and then calls DoModal; the script acts from inside
 * that run, and the test checks the returned button id and the contents the script recorded. The
 * answer has to be queued before the run starts, because DoModal returns only once something
 * closes the dialog. Small subclasses override the callbacks to lock a button to the check box or
 * to count down, and a manual clock drives the timer.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <algorithm>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/task_dialog/message_box.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

using testing::ModalScript;
using testing::TaskDialogAnswer;

class TaskDialogTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built, so this comes ahead of the
  // test body.
  void SetUp() override { testing::TestApplication(); }
};

// Keeps the order of the buttons, so comparing the result checks their order on screen as well as
// which ones exist; captions and enabled states are left out.
std::vector<int> Ids(const std::vector<TaskDialogButton>& buttons) {
  std::vector<int> ids;
  for (const TaskDialogButton& b : buttons) ids.push_back(b.id);
  return ids;
}

TEST_F(TaskDialogTest, ShowsWhatWasAskedAndTheScriptedAnswerReachesTheCaller) {
  ModalScript script;
  TaskDialog dialog;
  dialog.SetTitle("Lumivane Management Console");
  dialog.SetMainIcon(TaskDialogIcon::kQuestion);
  dialog.SetMainInstruction("Remove device disk1?");
  dialog.SetContent("The device and its target will be removed from storage-1.");
  dialog.SetExpandedInformation("Target: iqn.2026-12.local.lumivane:storage-1-disk1");
  dialog.SetFooter("Removed devices cannot be restored.");
  dialog.SetFooterIcon(TaskDialogIcon::kWarning);
  dialog.AddButton(30, "Remove");
  dialog.AddButton(31, "No, detach and keep Devices");
  dialog.SetCommonButtons(tdcb::kCancel);
  dialog.AddRadioButton(40, "Remove the storage chain");
  dialog.AddRadioButton(41, "Keep the storage chain");
  dialog.SetVerificationText("Do not ask again");
  // `before` runs ahead of the scripted radio, check box and button, so it still sees the opening
  // state: radio 40 here, although the answer goes on to choose 41.
  script.AnswerTaskDialog({.button = 30, .radio = 41, .verification = true, .before = [](TaskDialog& shown) {
    EXPECT_TRUE(testing::SaveScreenshot(*shown.window(), testing::ScreenshotPath("task_dialog/remove")));
    const TaskDialogContents now = shown.Contents();
    EXPECT_EQ(now.selected_radio, 40);  // the first radio button until another is chosen
    EXPECT_EQ(now.default_button, 30);  // the first button when none was named
    EXPECT_FALSE(now.expanded);
    shown.ClickExpando();
    EXPECT_TRUE(shown.Contents().expanded);
  }});
  EXPECT_EQ(dialog.DoModal(), 30);
  // The choices are read from the dialog object after the run, so they have to outlive its window.
  EXPECT_EQ(dialog.selected_radio(), 41);
  EXPECT_TRUE(dialog.verification_checked());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // The script took this copy as the dialog came up, before the expando and radio clicks, so it
  // describes the opening state.
  const TaskDialogContents& shown = script.task_dialogs_shown()[0];
  EXPECT_EQ(shown.title, "Lumivane Management Console");
  EXPECT_EQ(shown.main_instruction, "Remove device disk1?");
  EXPECT_EQ(shown.content, "The device and its target will be removed from storage-1.");
  EXPECT_EQ(shown.expanded_information, "Target: iqn.2026-12.local.lumivane:storage-1-disk1");
  EXPECT_EQ(shown.footer, "Removed devices cannot be restored.");
  EXPECT_EQ(shown.main_icon, TaskDialogIcon::kQuestion);
  EXPECT_EQ(shown.footer_icon, TaskDialogIcon::kWarning);
  EXPECT_EQ(Ids(shown.buttons), (std::vector<int>{30, 31, id::kCancel}));  // own buttons before common ones
  EXPECT_EQ(Ids(shown.radio_buttons), (std::vector<int>{40, 41}));
  EXPECT_EQ(shown.verification_text, "Do not ask again");
  // An image file that cannot be read loads as a null QImage of width 0, so this bound also fails
  // when there is no usable screenshot.
  const QImage shot(QString::fromStdString(testing::ScreenshotPath("task_dialog/remove")));
  EXPECT_GT(shot.width(), 300);
}

// Every text the dialog's labels, buttons and boxes hold on screen, read past the layer.
std::vector<std::string> TextsOnScreen(const TaskDialog& shown) {
  std::vector<std::string> texts;
  const QWidget* dialog = native::WidgetOf(*shown.window());
  texts.push_back(dialog->windowTitle().toStdString());
  // Hidden and empty labels are passed over, so a text that is merely kept in a hidden label does
  // not count as being on screen.
  for (const QLabel* label : dialog->findChildren<QLabel*>()) {
    if (!label->isHidden() && !label->text().isEmpty()) texts.push_back(label->text().toStdString());
  }
  // QAbstractButton is the base of push buttons, radio buttons and check boxes, so one search
  // finds the captions of all three. Unlike the labels, they are not filtered by visibility.
  for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts.push_back(button->text().toStdString());
  return texts;
}

TEST_F(TaskDialogTest, WhileShownTheReadBackIsWhatTheScreenShowsAfterEveryChange) {
  ModalScript script;
  TaskDialog dialog;
  dialog.SetTitle("Shown title");
  dialog.SetMainInstruction("Shown instruction");
  dialog.SetContent("Shown content");
  dialog.SetFooter("Shown footer");
  dialog.AddButton(30, "Shown button");
  dialog.AddRadioButton(40, "Shown radio");
  dialog.SetVerificationText("Shown check box");
  // Filled inside `before`, because the dialog has a window to read only while it is shown; the
  // checks on it follow after the run.
  std::vector<std::string> on_screen;
  // Radio 0 and an empty verification leave those controls alone, so the changes below are the
  // only ones made before button 30 is pressed.
  script.AnswerTaskDialog({.button = 30, .radio = 0, .verification = std::nullopt, .before = [&](TaskDialog& shown) {
    shown.SetTitle("Changed title");
    shown.SetContent("Changed content");
    shown.SetFooter("Changed footer");
    shown.SetButtonText(30, "Changed button");
    const TaskDialogContents now = shown.Contents();
    EXPECT_EQ(now.title, "Changed title");
    EXPECT_EQ(now.main_instruction, "Shown instruction");
    EXPECT_EQ(now.content, "Changed content");
    EXPECT_EQ(now.footer, "Changed footer");
    // The defaulted comparison covers id, caption and enabled state together, so a caption change
    // that also disabled the button would fail here.
    EXPECT_EQ(now.buttons, (std::vector<TaskDialogButton>{{30, "Changed button", true}}));
    EXPECT_EQ(now.radio_buttons, (std::vector<TaskDialogButton>{{40, "Shown radio", true}}));
    EXPECT_EQ(now.verification_text, "Shown check box");
    on_screen = TextsOnScreen(shown);
    EXPECT_TRUE(testing::SaveScreenshot(*shown.window(), testing::ScreenshotPath("task_dialog/changed_while_shown")));
  }});
  EXPECT_EQ(dialog.DoModal(), 30);
  for (const char* text : {"Changed title", "Shown instruction", "Changed content", "Changed footer", "Changed button",
                           "Shown radio", "Shown check box"}) {
    // The search compares whole strings, so a caption with anything added to it, such as a
    // shortcut marker, would not be found.
    EXPECT_NE(std::find(on_screen.begin(), on_screen.end(), text), on_screen.end()) << text << " is on screen";
  }
  // The old texts must be gone too: a change that added a second label beside the first would pass
  // the loop above but fail here.
  for (const char* text : {"Shown title", "Shown content", "Shown footer", "Shown button"}) {
    EXPECT_EQ(std::find(on_screen.begin(), on_screen.end(), text), on_screen.end()) << text << " is gone";
  }
  // The script records what the screen showed when the dialog came up.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // The copy was made before `before` changed the texts, so it keeps the old content.
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Shown content");
}

// The console's confirmation: Yes stays disabled until the box is ticked.
class ConfirmDialog : public TaskDialog {
 protected:
  // EnableButton acts on a shown dialog, so the lock is applied from this callback and not while
  // the dialog is being configured.
  void OnCreated() override { EnableButton(id::kYes, false); }
  // Follows the box both ways: clearing the tick disables Yes again.
  void OnVerificationClicked(bool checked) override { EnableButton(id::kYes, checked); }
};

TEST_F(TaskDialogTest, AButtonLockedToTheCheckBoxOpensOnlyOnceItIsTicked) {
  ModalScript script;
  ConfirmDialog dialog;
  dialog.SetContent("Format the disk?");
  dialog.SetCommonButtons(tdcb::kYes | tdcb::kNo);
  dialog.SetVerificationText("I understand that all data will be lost");
  // Once `before` returns, the script presses Yes only if it is enabled. Had the tick not unlocked
  // it, the script would report a wrong answer and the run would end with Cancel.
  script.AnswerTaskDialog({.button = id::kYes, .radio = 0, .verification = std::nullopt, .before = [](TaskDialog& shown) {
    EXPECT_FALSE(shown.IsButtonEnabled(id::kYes));
    shown.ClickButton(id::kYes);  // disabled: nothing happens
    EXPECT_TRUE(shown.IsShown());
    shown.ClickVerification(true);
    EXPECT_TRUE(shown.IsButtonEnabled(id::kYes));
  }});
  EXPECT_EQ(dialog.DoModal(), id::kYes);
  EXPECT_TRUE(dialog.verification_checked());
}

// The console's retry dialog: the default button counts down and presses itself.
class CountdownDialog : public TaskDialog {
 public:
  explicit CountdownDialog(int seconds) : seconds_(seconds) { EnableCallbackTimer(true); }
  std::vector<std::string> captions;

 protected:
  // Acts once per whole second, although it is called several times in each. With 3 seconds, the
  // calls up to 800 ms divide to 0 and change nothing, 1000 ms gives "Retry (2)", 2000 ms "Retry
  // (1)", and 3000 ms "Retry (0)" followed by the press.
  bool OnTimer(uint32_t elapsed_ms) override {
    const int elapsed = static_cast<int>(elapsed_ms / 1000);
    // `shown_` starts at 0, so the original caption stays untouched during the first second.
    if (elapsed == shown_) return false;
    shown_ = elapsed;
    SetButtonText(30, "Retry (" + std::to_string(seconds_ - elapsed) + ")");
    // Records the caption as read back from the dialog, so the test sees what the button holds and
    // not just what was requested.
    captions.push_back(GetButtonText(30));
    // The comparison is >= so that a late call that skips the exact second still presses the
    // button.
    if (elapsed >= seconds_) ClickButton(30);
    // Returning true would reset the elapsed time, and the countdown would never get past its
    // first second.
    return false;
  }

 private:
  int seconds_;
  int shown_ = 0;
};

// What the script reported as wrong answers, for the test below.
std::vector<std::string>& WrongAnswers() {
  // The script takes a plain function pointer, so the reporting lambda cannot capture a local
  // vector; it reaches this static one instead. The list outlives each case and has to be cleared
  // between them.
  static std::vector<std::string> reported;
  return reported;
}

TEST_F(TaskDialogTest, AScriptedPressOfAMissingOrDisabledButtonIsReportedAndCancelsTheDialog) {
  struct Case {
    const char* what;
    int button;
    const char* reported;
  };
  // Yes is 6 and No is 7. ConfirmDialog has already disabled Yes when the script looks, so both
  // cases list the same buttons and differ only in the one asked for.
  const Case cases[] = {
      {"a button the dialog lacks", 32,
       "The scripted answer presses button 32 of the task dialog \"Format the disk?\", which has no "
       "such enabled button (it has: 6 (disabled), 7); the dialog was cancelled."},
      {"a disabled button", id::kYes,
       "The scripted answer presses button 6 of the task dialog \"Format the disk?\", which has no "
       "such enabled button (it has: 6 (disabled), 7); the dialog was cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WrongAnswers().clear();
    ModalScript script([](const std::string& what) { WrongAnswers().push_back(what); });
    ConfirmDialog dialog;
    dialog.SetContent("Format the disk?");
    dialog.SetCommonButtons(tdcb::kYes | tdcb::kNo);
    dialog.SetVerificationText("I understand that all data will be lost");
    TaskDialogAnswer answer;
    answer.button = c.button;
    script.AnswerTaskDialog(answer);
    // Cancellation was not allowed on this dialog, yet the result is Cancel: the script calls
    // Close, which does not depend on that setting.
    EXPECT_EQ(dialog.DoModal(), id::kCancel);
    EXPECT_EQ(WrongAnswers(), (std::vector<std::string>{c.reported}));
  }
}

// Work the run's loop does may throw: the exception closes the task dialog and reaches the
// caller of DoModal. Let through the toolkit's dialog loop, it left that loop's pointer behind,
// and the window's destruction then ended the program with SIGSEGV.
TEST_F(TaskDialogTest, AnExceptionOutOfTheRunsWorkEndsTheRunAndReachesTheCaller) {
  TaskDialog dialog;
  dialog.SetContent("Remove device disk1?");
  dialog.SetCommonButtons(tdcb::kOk);
  // Posted before the run, the task waits in the queue until the loop inside DoModal takes it. No
  // script is installed yet, so the throw is what ends this run.
  PostToUiThread([] { throw std::runtime_error("from a task"); });
  EXPECT_THROW(dialog.DoModal(), std::runtime_error);
  ModalScript script;
  script.AnswerTaskDialog(testing::PressButton(id::kOk));
  TaskDialog next;
  next.SetCommonButtons(tdcb::kOk);
  EXPECT_EQ(next.DoModal(), id::kOk) << "the loop is sound after it";
}

TEST_F(TaskDialogTest, TheTimerCallbackFollowsTheClockAndMayPressTheDefaultButton) {
  // With the clock replaced, elapsed time depends on the Advance calls below and not on how fast
  // the test runs.
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ModalScript script;
  CountdownDialog dialog(3);
  dialog.AddButton(30, "Retry");
  dialog.SetCommonButtons(tdcb::kClose);
  dialog.SetDefaultButton(30);
  std::vector<std::string> before_first_second;
  // Button 0 means the script presses nothing, so the run can return 30 only if the countdown
  // presses it.
  script.AnswerTaskDialog({.button = 0, .radio = 0, .verification = std::nullopt, .before = [&](TaskDialog& shown) {
    // Time passes in the timer's own steps, as it would on a desktop.
    for (uint64_t elapsed = 0; elapsed < 5000 && shown.IsShown(); elapsed += TaskDialog::kTimerPeriodMs) {
      // Four steps of 200 ms have passed at this point, so 800 ms are on the clock and the caption
      // must still be the plain "Retry".
      if (elapsed == 800) before_first_second.push_back(shown.GetButtonText(30));
      // Advancing only moves the clock; handling the pending messages is what gives the timer
      // callback its turn.
      clock.Advance(TaskDialog::kTimerPeriodMs);
      ProcessPendingMessages();
    }
  }});
  EXPECT_EQ(dialog.DoModal(), 30);
  EXPECT_EQ(before_first_second, (std::vector<std::string>{"Retry"}));
  EXPECT_EQ(dialog.captions, (std::vector<std::string>{"Retry (2)", "Retry (1)", "Retry (0)"}));
}

TEST_F(TaskDialogTest, OnlyACancellableDialogAnswersTheCloseBoxWithCancel) {
  for (const bool cancellable : {true, false}) {
    ModalScript script;
    TaskDialog dialog;
    dialog.SetContent("Saved.");
    dialog.AllowCancellation(cancellable);
    script.AnswerTaskDialog({.button = 0, .radio = 0, .verification = std::nullopt, .before = [](TaskDialog& shown) {
      shown.window()->Send(msg::kClose);
      // A dialog that cannot be cancelled is still open after the close message, and without this
      // press the run would not end. No buttons were configured, so the test also relies on the
      // dialog offering OK by itself.
      if (shown.IsShown()) shown.ClickButton(id::kOk);
    }});
    EXPECT_EQ(dialog.DoModal(), cancellable ? id::kCancel : id::kOk) << cancellable;
  }
}

TEST_F(TaskDialogTest, AHyperlinkOpensItsTargetWithTheDesktopsHandler) {
  std::vector<std::string> opened;
  // Replaces the process-wide opener with a recorder, so the link is noted here and no desktop
  // program is started.
  SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  ModalScript script;
  TaskDialog dialog;
  dialog.EnableHyperlinks(true);
  dialog.SetContent("See <a href=\"https://lumivane.local/kb/104\">the article</a>.\nThen retry.");
  script.AnswerTaskDialog({.button = id::kOk, .radio = 0, .verification = std::nullopt, .before = [](TaskDialog& shown) {
    // A plain TaskDialog does not override OnHyperlinkClicked, so the click takes the default
    // route to the opener.
    shown.ClickHyperlink("https://lumivane.local/kb/104");
  }});
  EXPECT_EQ(dialog.DoModal(), id::kOk);
  // The opener holds a reference to `opened`, so it is removed before that vector goes out of
  // scope.
  SetDesktopOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://lumivane.local/kb/104"}));
}

TEST_F(TaskDialogTest, MessageBoxesOfferTheirButtonSetsAndAnswerEscAsTheyShould) {
  struct Case {
    uint32_t type;
    std::vector<int> buttons;
    int default_button;
    int esc_result;  // 0: Esc does nothing (the script then presses the first button)
  };
  // A box with OK alone answers Esc with OK, and a set containing Cancel answers with Cancel.
  // Yes/No and Abort/Retry/Ignore have neither way out, hence their 0.
  const Case cases[] = {
      {mb::kOk | mb::kIconInformation, {id::kOk}, id::kOk, id::kOk},
      {mb::kOkCancel, {id::kOk, id::kCancel}, id::kOk, id::kCancel},
      {mb::kYesNo | mb::kIconQuestion | mb::kDefaultButton2, {id::kYes, id::kNo}, id::kNo, 0},
      {mb::kYesNoCancel | mb::kDefaultButton3, {id::kYes, id::kNo, id::kCancel}, id::kCancel, id::kCancel},
      {mb::kRetryCancel | mb::kIconError, {id::kRetry, id::kCancel}, id::kRetry, id::kCancel},
      {mb::kAbortRetryIgnore | mb::kIconWarning, {id::kAbort, id::kRetry, id::kIgnore}, id::kAbort, 0},
  };
  for (const Case& c : cases) {
    ModalScript script;
    script.AnswerTaskDialog({.button = 0, .radio = 0, .verification = std::nullopt, .before = [&](TaskDialog& shown) {
      // The close message stands in for Esc; a box that ignores it is still shown on the next line
      // and gets its first button pressed.
      shown.window()->Send(msg::kClose);
      if (shown.IsShown()) shown.ClickButton(c.buttons.front());
    }});
    const int result = ShowMessageBox(nullptr, "Text", "", c.type);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    const TaskDialogContents& shown = script.task_dialogs_shown()[0];
    EXPECT_EQ(Ids(shown.buttons), c.buttons) << c.type;
    EXPECT_EQ(shown.default_button, c.default_button) << c.type;
    EXPECT_EQ(shown.title, "Error") << c.type;
    // Where Esc does nothing, the expected result is the first button and not the default one: the
    // Yes/No case has No as its default but returns Yes.
    EXPECT_EQ(result, c.esc_result != 0 ? c.esc_result : c.buttons.front()) << c.type;
  }
}

}  // namespace
}  // namespace ui
