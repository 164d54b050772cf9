// The login dialog in a real window: the texts it returns, a long description that makes it
// grow, and the question behind "Save Password".
#include <gtest/gtest.h>

#include <string>

#include "console/dialogs/server/login_dialog.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kLoginDescription = 1048;
constexpr int kLoginUserEdit = 1090;
constexpr int kLoginPasswordEdit = 1092;
constexpr int kLoginSaveBox = 3361;

class AddServerLogin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_dialogs_testing::PrepareConsole(); }
};

struct LoginLayout {
  ui::Rect window, description, userEdit, ok;
};

// Rectangles are read straight from the live controls, so the dialog's window and all three items
// must exist when this is called. Values from two runs are compared with each other, which works
// only if both dialogs open at the same place.
LoginLayout LoginLayoutOf(const ui::Dialog& dialog) {
  return {dialog.GetRect(), dialog.GetDlgItem(kLoginDescription)->GetRect(), dialog.GetDlgItem(kLoginUserEdit)->GetRect(),
          dialog.GetDlgItem(ui::id::kOk)->GetRect()};
}

// Runs a login dialog, lets `act` work on it once it is shown, and returns its layout then.
LoginLayout RunLogin(LoginDialog& dialog, std::function<void(LoginDialog&)> act, int* result) {
  constexpr uint32_t kAct = ui::msg::kUser + 77;
  ui::testing::ModalScript script;
  LoginLayout layout;
  // The script's callback only registers a handler and posts a message. The real work then runs
  // from the dialog's own message loop, after the callback has returned.
  script.AnswerDialog([&](ui::Dialog&) {
    dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
      // The layout is taken before `act` runs, because `act` may press OK or Cancel and end the
      // dialog.
      layout = LoginLayoutOf(dialog);
      act(dialog);
      // An `act` that presses nothing, like the empty ones in the growth test, would leave DoModal
      // waiting, so the dialog is ended here.
      server_dialogs_testing::CancelUnlessEnded(dialog);
      return 0;
    });
    dialog.Post(kAct);
  });
  *result = dialog.DoModal();
  return layout;
}

TEST_F(AddServerLogin, ReturnsTheTypedTextsAndAShortDescriptionMovesNothing) {
  LoginDialog dialog("root", "");
  int result = 0;
  bool passwordFocused = false;
  const LoginLayout layout = RunLogin(dialog, [&](LoginDialog& open) {
    // Focus is read first, before any text is set or button pressed. With the name already filled
    // in as "root", the password is the field left to type.
    passwordFocused = open.GetDlgItem(kLoginPasswordEdit)->HasFocus();
    EXPECT_EQ(open.GetText(), "Login");
    EXPECT_EQ(open.GetDlgItemText(kLoginUserEdit), "root");
    open.SetDlgItemText(kLoginUserEdit, "operator");
    open.SetDlgItemText(kLoginPasswordEdit, "s3cret pass");
    EXPECT_TRUE(ui::testing::SaveScreenshot(open, server_dialogs_testing::ScreenshotPath("login_dialog")));
    open.PressButton(ui::id::kOk);
  }, &result);
  ASSERT_EQ(result, ui::id::kOk);
  EXPECT_TRUE(passwordFocused);
  EXPECT_EQ(dialog.GetUserName(), "operator");
  EXPECT_EQ(dialog.GetPassword(), "s3cret pass");
  EXPECT_FALSE(dialog.IsSavePassword());
  EXPECT_LT(layout.description.bottom, layout.userEdit.top);

  LoginDialog cancelled("root", "");
  RunLogin(cancelled, [](LoginDialog& open) { open.PressButton(ui::id::kCancel); }, &result);
  EXPECT_EQ(result, ui::id::kCancel);
}

TEST_F(AddServerLogin, ALongDescriptionMakesTheDialogGrowByItsOverflowAndTen) {
  int result = 0;
  LoginDialog shortOne("root", "");
  const LoginLayout before = RunLogin(shortOne, [](LoginDialog&) {}, &result);
  std::string text = "Log in to the backup server <Run FontWeight='Bold'>admin</Run><LineBreak/>";
  // Twelve repeats are meant to wrap over several lines. The ASSERT_GT below stops the test if the
  // text did not make the description taller, since the sums after it would then mean nothing.
  for (int i = 0; i < 12; ++i) text += " and change the password after the first login, as the server asks";
  LoginDialog longOne("root", text);
  const LoginLayout after = RunLogin(longOne, [](LoginDialog&) {}, &result);
  ASSERT_GT(after.description.Height(), before.description.Height());
  const int shift = after.ok.top - before.ok.top;
  // The shift is how far the description reaches past the old top of the user field, plus 10. If
  // that field began at 60 and the long text ends at 130, everything moves by 130 - 60 + 10 = 80.
  EXPECT_EQ(shift, after.description.bottom - before.userEdit.top + 10);
  EXPECT_EQ(after.userEdit.top, before.userEdit.top + shift);
  EXPECT_EQ(after.window.Height(), before.window.Height() + shift);
  // The button moves down with the rest but is not stretched.
  EXPECT_EQ(after.ok.Height(), before.ok.Height());
}

TEST_F(AddServerLogin, SavePasswordAsksAndNoClearsTheBox) {
  for (const int answer : {ui::id::kNo, ui::id::kYes}) {
    // A new script and dialog for each answer keep the count of questions at one per pass.
    ui::testing::ModalScript script;
    LoginDialog dialog("root", "");
    std::vector<ui::TaskDialogContents> asked;
    script.AnswerDialog([&](ui::Dialog&) {
      // The answer is queued before the box is pressed, because the question comes up while
      // PressButton is still running.
      script.AnswerTaskDialog(server_dialogs_testing::Press(answer));
      dialog.SetDlgItemText(kLoginPasswordEdit, "typed");
      dialog.PressButton(kLoginSaveBox);
      EXPECT_EQ(dialog.GetDlgItemText(kLoginPasswordEdit), "typed") << "the values survive the question";
      dialog.PressButton(ui::id::kOk);
    });
    ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].title, "Lumivane Management Console");
    EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content,
              "Unsafe to store Password on local Computer, do you want to save Password?");
    EXPECT_EQ(dialog.IsSavePassword(), answer == ui::id::kYes);
    EXPECT_EQ(dialog.GetPassword(), "typed");
  }
}

}  // namespace
