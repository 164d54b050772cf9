// The main window over a storage node in full screen (/FullScreen) and back, Exit from the
// tray while a notification dialog is open, and its About command.
#include <gtest/gtest.h>

#include "console/model/configuration_manager.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/notifications/task_dialog_ex.h"
#include "console/services/options/options_application.h"
#include "console/shell/about_dialog.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window_flash.h"
#include "platform/ui/window/window_state.h"

namespace {

// These tests drive the frame with the commands and option a user would reach, then read its
// window state back. ModalScript plays the user wherever a modal opens, so its answer is queued
// before the call that opens the modal. Whatever has to be seen while a dialog is up is checked or
// recorded inside the queued callback, and the rest is asserted once the opening call has
// returned.
class MainWindowStateOverNode : public MainWindowOverNode {};

TEST_F(MainWindowStateOverNode, FullScreenCoversTheScreenWithoutAFrameAndGoingBackRestoresThePlacement) {
  CloseWindow();
  OptionsApplication& options = GetConfigurationManager().GetApplicationOptions();
  options.SetFullScreen(true);
  const bool opened = OpenWindow();
  // Cleared before the assertion, because a failing ASSERT_TRUE leaves the test at once and the
  // shared options would stay in full screen for whatever runs next.
  options.SetFullScreen(false);
  ASSERT_TRUE(opened);
  EXPECT_EQ(ui::GetShowState(*frame_), ui::ShowState::kFullScreen);
  EXPECT_FALSE(ui::HasCaption(*frame_));
  EXPECT_EQ(frame_->GetRect(), ui::NearestScreenRect(*frame_));
  EXPECT_TRUE(frame_->IsVisible());

  frame_->SetFullScreenMode(false);
  EXPECT_EQ(ui::GetShowState(*frame_), ui::ShowState::kNormal);
  EXPECT_TRUE(ui::HasCaption(*frame_));
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  const ui::Rect placement = frame_->GetRect();
  EXPECT_NE(placement, ui::NearestScreenRect(*frame_));
  // Only the corner is compared with the saved options; the size is covered by the whole-rectangle
  // comparison after the second round trip.
  EXPECT_EQ(placement.left, view.GetWindowPosX());
  EXPECT_EQ(placement.top, view.GetWindowPosY());
  // The first time the window was opened straight into full screen; this time it enters from a
  // normal placement, which must come back exactly.
  frame_->SetFullScreenMode(true);
  frame_->SetFullScreenMode(false);
  EXPECT_EQ(frame_->GetRect(), placement);
}

TEST_F(MainWindowStateOverNode, ExitFromTheTrayWithAMessageOpenBringsTheMessageUpFlashingAndKeepsRunning) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ui::testing::ModalScript script;
  // These three start at values that fail the expectations below. An ASSERT inside the callback
  // leaves only the callback, so a dialog that was not found must not look like a pass.
  bool lit = false;
  int left = 0;
  bool litAfterTheFlashes = true;
  ui::testing::TaskDialogAnswer answer;
  answer.button = ui::id::kOk;
  answer.before = [&](ui::TaskDialog&) {
    // Sent while ShowError is still inside its modal dialog, which is the only time the
    // notification manager has a current dialog here.
    frame_->Send(ui::msg::kCommand, shell_command::kExitFromTray);
    const SharedPtr<CTaskDialogEx> open = GetNotificationManager().GetCurrentDialog();
    ASSERT_NE(open.Get(), nullptr);
    ASSERT_NE(open->window(), nullptr);
    lit = ui::IsFlashLit(*open->window());
    left = ui::FlashesLeft(*open->window());
    // Ten steps of 100 ms make 1000 ms, longer than five flashes 100 ms apart. Messages are pumped
    // after each step so that timers falling due on the manual clock are handled one by one.
    for (int step = 0; step < 10; ++step) {
      clock.Advance(100);
      ui::ProcessPendingMessages();
    }
    litAfterTheFlashes = ui::IsFlashLit(*open->window());
  };
  script.AnswerTaskDialog(answer);
  GetNotificationManager().ShowError("Connection failed", "Lumivane Service not found", frame_.get());
  EXPECT_TRUE(lit) << "flashing at once";
  // The first of the five is already showing when this is read, so 5 - 1 = 4 remain.
  EXPECT_EQ(left, 4) << "five flashes";
  EXPECT_FALSE(litAfterTheFlashes) << "over after five flashes 100 ms apart";
  // The one dialog counted is the error itself; a question about exiting would make it two.
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u) << "no exit question";
  EXPECT_TRUE(frame_->IsCreated());
}

TEST_F(MainWindowStateOverNode, TheAboutCommandShowsTheAboutBoxOverTheWindowUntilOk) {
  ui::testing::ModalScript script;
  // Stays -1 if the dialog has no such list, so a missing control is not mistaken for an empty
  // one.
  int rows = -1;
  script.AnswerDialog([&](ui::Dialog& about) {
    EXPECT_EQ(about.parent(), frame_.get());
    if (auto* list = about.GetControl<ui::ListView>(CAboutDlg::kPluginsList)) rows = list->GetItemCount();
    about.Send(ui::msg::kCommand, ui::id::kOk);
  });
  frame_->Send(ui::msg::kCommand, shell_command::kAbout);
  ASSERT_EQ(script.dialogs_shown(), std::vector<int>{CAboutDlg::kTemplateId});
  EXPECT_EQ(rows, GetPluginsManager().GetPluginCount() - 1) << "every plug-in the console loaded but the unknown one";
  EXPECT_EQ(script.unanswered(), 0);
}

}  // namespace
