/*
 * Checks the help button in a dialog's caption area through simulated mouse input. The dialog
 * under test records each command id before passing it on, so a test can compare the whole list
 * after a click. Attaching needs a created window, hence the order of creating, attaching and then
 * asking for the button's rectangle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/dialog/caption_help_button.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

constexpr int kHelpButton = 9;

DialogTemplate HelpTemplate() {
  DialogTemplate t;
  t.caption = "Add Server";
  t.width = 200;
  t.height = 80;
  t.controls = {
      {"static", -1, "Host name or IP address:", {7, 7, 120, 8}, 0},
      {"button", id::kOk, "OK", {36, 60, 50, 14}, cs::kDefault},
      {"button", id::kCancel, "Cancel", {90, 60, 50, 14}, 0},
      {"button", kHelpButton, "Help", {144, 60, 50, 14}, 0},
  };
  return t;
}

// Counts the commands that reach the dialog, by id.
class HelpDialog : public Dialog {
 public:
  HelpDialog() : Dialog(HelpTemplate(), nullptr) {}
  // Destroys the window while this class's part still exists; from the base destructor, virtual
  // calls would no longer reach OnCommand or `commands`.
  ~HelpDialog() override { Destroy(); }
  std::vector<int> commands;

 protected:
  bool OnCommand(int id, int code, Window* control) override {
    // Recorded first, so the entry exists whatever the base class then does with the command.
    commands.push_back(id);
    return Dialog::OnCommand(id, code, control);
  }
};

Point Middle(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class UiWindowCaptionHelp : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(UiWindowCaptionHelp, APressAndReleaseOnTheButtonSendsHelpOnceAndAReleaseElsewhereNothing) {
  HelpDialog dialog;
  EXPECT_FALSE(AttachCaptionHelpButton(dialog, kHelpButton)) << "no window yet";
  ASSERT_TRUE(dialog.CreateModeless());
  // A created dialog has an empty rectangle until the button is attached.
  EXPECT_TRUE(CaptionHelpButtonRect(dialog).IsEmpty());
  ASSERT_TRUE(AttachCaptionHelpButton(dialog, kHelpButton));
  EXPECT_FALSE(AttachCaptionHelpButton(dialog, kHelpButton)) << "once per dialog";
  const Rect button = CaptionHelpButtonRect(dialog);
  ASSERT_FALSE(button.IsEmpty());
  EXPECT_GT(button.left, dialog.GetClientSize().width / 2) << "at the right";
  EXPECT_LT(button.top, 10) << "at the top";
  ASSERT_TRUE(testing::SaveScreenshot(dialog, testing::ScreenshotPath("caption_help")));

  testing::Click(dialog, Middle(button));
  EXPECT_EQ(dialog.commands, std::vector<int>{kHelpButton});
  // The press lands on the button but the release near the lower left corner, so the list must
  // still hold the single entry from the click before.
  testing::MouseDown(dialog, Middle(button));
  testing::MouseUp(dialog, {10, dialog.GetClientSize().height - 5});
  EXPECT_EQ(dialog.commands, std::vector<int>{kHelpButton}) << "released away from the button";
  testing::Click(dialog, Middle(button));
  EXPECT_EQ(dialog.commands, (std::vector<int>{kHelpButton, kHelpButton}));
  EXPECT_TRUE(dialog.IsCreated()) << "help does not end the dialog";
}

TEST_F(UiWindowCaptionHelp, TheButtonStaysInTheCornerWhenTheDialogGrows) {
  HelpDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  ASSERT_TRUE(AttachCaptionHelpButton(dialog, kHelpButton));
  const Rect before = CaptionHelpButtonRect(dialog);
  const Size client = dialog.GetClientSize();
  // Only the width should move the button: 120 pixels wider shifts its left edge by exactly 120,
  // while the 40 extra pixels of height leave its top alone.
  dialog.Resize(client.width + 120, client.height + 40);
  const Rect after = CaptionHelpButtonRect(dialog);
  EXPECT_EQ(after.left, before.left + 120);
  EXPECT_EQ(after.top, before.top);
  // Clicking at the new place shows that the area reacting to the mouse moved along with the
  // reported rectangle.
  testing::Click(dialog, Middle(after));
  EXPECT_EQ(dialog.commands, std::vector<int>{kHelpButton});
}

}  // namespace
}  // namespace ui
