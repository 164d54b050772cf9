#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/services/notifications/task_dialog_ex.h"
#include "control_client/response.h"
#include "notification_test_support.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

using notification_testing::NotificationTest;
using ui::TaskDialogButton;
using ui::testing::ModalScript;
using ui::testing::TaskDialogAnswer;

constexpr char kAppTitle[] = "Lumivane Management Console";

TaskDialogAnswer Press(int button) {
  TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

class TaskDialogs : public NotificationTest {};

TEST_F(TaskDialogs, EachFormShowsItsButtonsAndIconAndReturnsThePressedButton) {
  struct Case {
    const char* name;
    std::function<int(NotificationManager&)> show;
    std::vector<TaskDialogButton> buttons;
    int press;
  };
  const Case cases[] = {
      {"error", [](NotificationManager& m) { return m.ShowError("", "Disk full", nullptr); },
       {{1, "OK"}}, 1},
      {"yes/no", [](NotificationManager& m) { return m.AskYesNo("Ask", "Go on?", nullptr); },
       {{6, "Yes"}, {7, "No"}}, 7},
      {"error buttons",
       [](NotificationManager& m) { return m.ShowErrorWithButtons("", "Lost", "Reconnect", "Later", nullptr); },
       {{30, "Reconnect"}, {31, "Later"}}, 31},
      {"delete", [](NotificationManager& m) { return m.ConfirmDelete("", "Remove target?", "", nullptr); },
       {{30, "Remove"}, {31, "No, detach and keep Devices"}, {32, "Cancel"}}, 31},
      {"continue", [](NotificationManager& m) { return m.AskContinueCancel("", "Slow", "", nullptr); },
       {{30, "Cancel"}, {31, "Continue"}}, 31},
      {"custom yes/no/cancel",
       [](NotificationManager& m) { return m.AskYesNoCancelCustom("", "Save?", "", "Discard", "", nullptr); },
       {{30, "Yes"}, {31, "Discard"}, {32, "Cancel"}}, 32},
      {"warning buttons",
       [](NotificationManager& m) { return m.ShowWarningWithButtons("", "W", "", "A", "", "C", nullptr); },
       {{30, "A"}, {32, "C"}}, 32},
  };
  for (const Case& c : cases) {
    ModalScript script;
    script.AnswerTaskDialog(Press(c.press));
    EXPECT_EQ(c.show(manager_), c.press) << c.name;
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << c.name;
    const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
    EXPECT_EQ(shown.buttons, c.buttons) << c.name;
    EXPECT_EQ(shown.main_icon, ui::TaskDialogIcon::kCustom) << c.name << ": the console's own icon";
    EXPECT_TRUE(shown.cancellable) << c.name;
  }
}

TEST_F(TaskDialogs, TextsTitleAndLineBreaks) {
  ModalScript script;
  script.AnswerTaskDialog(Press(1));
  script.AnswerTaskDialog(Press(6));
  manager_.ShowErrorEx("Title\\n", "First\\nsecond\\r", "More\\ndetail", false, nullptr);
  bool unused = false;
  manager_.ShowWithVerification("", "Instruction", "The content", "Footer", notification_kind::kWarning,
                                "I understand", unused, -1, nullptr);
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  const ui::TaskDialogContents& plain = script.task_dialogs_shown()[0];
  EXPECT_EQ(plain.title, "Title\\n") << "the title stays as typed";
  EXPECT_EQ(plain.main_instruction, "");
  EXPECT_EQ(plain.content, "First\nsecond\r");
  EXPECT_EQ(plain.expanded_information, "More\ndetail");

  const ui::TaskDialogContents& footer = script.task_dialogs_shown()[1];
  EXPECT_EQ(footer.title, kAppTitle);
  EXPECT_EQ(footer.main_instruction, "Instruction");
  EXPECT_EQ(footer.content, "The content");
  EXPECT_EQ(footer.footer, "Footer");
  EXPECT_EQ(footer.footer_icon, ui::TaskDialogIcon::kWarning);
  EXPECT_EQ(footer.buttons, (std::vector<TaskDialogButton>{{6, "Yes"}}));
}

TEST_F(TaskDialogs, ConfirmWithVerificationKeepsYesDisabledUntilTheBoxIsTicked) {
  ModalScript script;
  std::vector<bool> enabled;
  TaskDialogAnswer answer = Press(6);
  answer.before = [&](ui::TaskDialog& shown) {
    enabled.push_back(shown.IsButtonEnabled(6));
    shown.ClickVerification(true);
    enabled.push_back(shown.IsButtonEnabled(6));
    shown.ClickVerification(false);
    enabled.push_back(shown.IsButtonEnabled(6));
    shown.ClickVerification(true);
  };
  script.AnswerTaskDialog(answer);
  bool confirmed = false;
  EXPECT_EQ(manager_.ConfirmWithVerification("", "Erase?", "All data goes", "", 0, "I am sure",
                                             confirmed, nullptr),
            6);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(confirmed);
}

TEST_F(TaskDialogs, CheckBoxesAndRadioButtonsReportTheirFinalState) {
  ModalScript script;
  TaskDialogAnswer tick = Press(7);
  tick.verification = true;
  script.AnswerTaskDialog(tick);
  TaskDialogAnswer untick = Press(6);
  untick.verification = false;
  untick.before = [](ui::TaskDialog& shown) { EXPECT_TRUE(shown.IsButtonEnabled(6)); };
  script.AnswerTaskDialog(untick);
  TaskDialogAnswer choose = Press(6);
  choose.radio = 31;
  script.AnswerTaskDialog(choose);

  bool state = false;
  EXPECT_EQ(manager_.AskYesNoWithCheckBox("", "Q", "", "Remember", state, nullptr), 7);
  EXPECT_TRUE(state);
  EXPECT_EQ(manager_.ShowWithOption("", "Q", "", "", 0, "Option", state, nullptr), 6);
  EXPECT_FALSE(state);
  int selection = 0;
  EXPECT_EQ(manager_.AskYesNoWithChoice("", "Which?", nullptr, 0, "Keep", "Replace", selection), 6);
  EXPECT_EQ(selection, 31);
  const ui::TaskDialogContents& radio = script.task_dialogs_shown()[2];
  EXPECT_EQ(radio.radio_buttons, (std::vector<TaskDialogButton>{{30, "Keep"}, {31, "Replace"}}));
  EXPECT_EQ(radio.buttons, (std::vector<TaskDialogButton>{{6, "Yes"}, {7, "No"}}));
}

TEST_F(TaskDialogs, EscapeAndTheCloseBoxGiveCancel) {
  ModalScript script;
  TaskDialogAnswer close;
  close.before = [](ui::TaskDialog& shown) { shown.window()->Send(ui::msg::kClose); };
  script.AnswerTaskDialog(close);
  EXPECT_EQ(manager_.AskYesNo("", "Q", nullptr), 2);
  EXPECT_EQ(manager_.GetCurrentDialog().Get(), nullptr) << "no dialog is current once it has closed";
}

TEST_F(TaskDialogs, RetryCountsDownOnTheClockAndPressesItself) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ModalScript script;
  std::vector<std::string> captions;
  TaskDialogAnswer wait;
  wait.before = [&](ui::TaskDialog& shown) {
    std::string last;
    for (int step = 0; step < 100 && shown.IsShown(); ++step) {
      const std::string caption = shown.GetButtonText(30);
      if (caption != last) captions.push_back(caption);
      last = caption;
      clock.Advance(ui::TaskDialog::kTimerPeriodMs);
      ui::ProcessPendingMessages();
    }
  };
  script.AnswerTaskDialog(wait);
  script.AnswerTaskDialog(Press(8));
  EXPECT_EQ(manager_.ShowRetry("", "Server lost", 10, "", nullptr), 30);
  EXPECT_EQ(captions, (std::vector<std::string>{"Retry", "Retry (9)", "Retry (8)", "Retry (7)",
                                                "Retry (6)", "Retry (5)", "Retry (4)", "Retry (3)",
                                                "Retry (2)", "Retry (1)"}));
  EXPECT_EQ(script.task_dialogs_shown()[0].buttons,
            (std::vector<TaskDialogButton>{{30, "Retry"}, {8, "Close"}}));
  // Without a time-out the dialog waits for the user.
  EXPECT_EQ(manager_.ShowRetry("", "Server lost", 0, "Again", nullptr), 8);
}

TEST_F(TaskDialogs, AServerCommandErrorShowsTheStatusMessagesOfTheReply) {
  ModalScript script;
  script.AnswerTaskDialog(Press(1));
  SharedPtr<CLVResponse> reply(new CLVResponse(Profile::kConsole));
  reply->Parse(R"(<?xml version="1.0"?><response code="106" ext_code="99999" desc="bad size" ext_desc="size 0 &lt; 1"/>)"
               "\r\n\r\n",
               "");
  manager_.ShowServerCommandError(reply);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
  EXPECT_EQ(shown.title, "Error executing ZOZ Server Command");
  EXPECT_EQ(shown.content, "Invalid Command Parameter");
  EXPECT_EQ(shown.expanded_information, "size 0 < 1\nsize 0 < 1");
  EXPECT_EQ(shown.buttons, (std::vector<TaskDialogButton>{{1, "OK"}}));
}

TEST(NotificationKinds, NamesAndIcons) {
  EXPECT_EQ(NotificationKindFromName("ERROR"), 0);
  EXPECT_EQ(NotificationKindFromName("Warning"), 1);
  EXPECT_EQ(NotificationKindFromName("information"), 2);
  EXPECT_EQ(NotificationKindFromName("question"), 3);
  EXPECT_EQ(NotificationKindFromName("fatal"), 1);
  EXPECT_EQ(MainIconResource(0), 424u);
  EXPECT_EQ(MainIconResource(5), 424u);
  EXPECT_EQ(MainIconResource(3), 220u);
  EXPECT_EQ(MainIconResource(4), 0u);
}

}  // namespace
