// The validating edit box in a real window: a table of kinds and typed or pasted texts, the
// balloon's texts and place, and the ways it goes away.
#include <gtest/gtest.h>

#include <string>

#include "console/pages/controls/console_balloon_tool_tip.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Types, pastes and clicks on a real edit box, then reads back its text and the state of its
// balloon. A table covers the rules on characters and length, with a new box for each row. Two
// further tests follow the balloon's life: a refused character or a reached limit shows it, and an
// accepted key, three seconds, a click on it or the loss of focus hides it. The texts here must
// match the control's messages exactly, the trailing space of the title included.
constexpr const char* kFolderTitle = "File Name cannot contain illegal Symbols ";
constexpr const char* kFolderBody = "\\ / : * ? < > | &";
constexpr const char* kLengthMessage = "Acceptable Length of Snapshot Name is 127 Symbols";

class MarkupControlsEditToolTip : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    // Done before a box is created, as the tests give the keyboard focus to boxes in this window
    // and move it between them.
    ui::testing::Activate(host);
  }
  // Constructed with the fixture, before SetUp runs; its constructor brings up the test
  // application itself.
  HostWindow host;
};

TEST_F(MarkupControlsEditToolTip, TypedAndPastedTextsFollowTheKindsRules) {
  enum class Input { kTyped, kPasted };
  struct Case {
    const char* what;
    int kind;
    bool validation;
    // In the rows this matters for kind 1, where it decides whether '%' is refused; kind 7 accepts
    // '%' even with it set.
    bool special_forbidden;
    // 0 means no limit: rows with 0 still accept their text.
    int max_length;
    std::string before;
    Input input;
    std::string text;
    std::string after;
    // The mark for none cannot be an empty string, because the length message is shown in a
    // balloon whose title is empty.
    std::string title;  // of the balloon shown; "-" for none shown
    std::string body;
  };
  const std::string limit_message = kLengthMessage;
  // The two refusals treat a paste differently. Too much text is cut: 120 characters with a limit
  // of 127 leave room for 7, so of the 20 pasted letters "abcdefg" goes in and the balloon is
  // shown. A forbidden character refuses the whole paste: "image|copy" leaves "disk" as it was,
  // without the "image" part. The limit also holds with validation switched off.
  const Case cases[] = {
      {"a back-slash in a folder name", 0, true, false, 0, "", Input::kTyped, "\\", "", kFolderTitle, kFolderBody},
      {"a quote in a folder name", 0, true, false, 0, "", Input::kTyped, "\"", "", kFolderTitle, kFolderBody},
      {"dash, underscore and dot", 0, true, false, 0, "", Input::kTyped, "-_.", "-_.", "-", ""},
      {"a per cent sign with special characters forbidden", 1, true, true, 0, "", Input::kTyped, "%", "",
       "Invalid Symbol", "A-Z and 0-9 Symbols could be used"},
      {"a per cent sign with special characters allowed", 1, true, false, 0, "", Input::kTyped, "%", "%", "-", ""},
      {"any character of another kind", 7, true, true, 0, "", Input::kTyped, "\\%", "\\%", "-", ""},
      {"validation switched off", 0, false, false, 0, "", Input::kTyped, "a\\b", "a\\b", "-", ""},
      {"validation off keeps the limit", 0, false, false, 3, "abc", Input::kTyped, "d", "abc", "", limit_message},
      {"a typed character at the limit", 1, true, true, 127, std::string(127, 'n'), Input::kTyped, "x",
       std::string(127, 'n'), "", limit_message},
      {"a paste beyond the limit is cut to fit", 1, true, true, 127, std::string(120, 'n'), Input::kPasted,
       "abcdefghijklmnopqrst", std::string(120, 'n') + "abcdefg", "", limit_message},
      {"a huge paste keeps only what fits", 0, true, false, 127, std::string(120, 'n'), Input::kPasted,
       std::string(100000, 'x'), std::string(120, 'n') + std::string(7, 'x'), "", limit_message},
      {"a paste at the limit adds nothing", 1, true, true, 127, std::string(127, 'n'), Input::kPasted, "xy",
       std::string(127, 'n'), "", limit_message},
      {"one refused character refuses the paste", 0, true, false, 0, "disk", Input::kPasted, "image|copy", "disk",
       kFolderTitle, kFolderBody},
      {"an accepted paste", 0, true, false, 0, "disk", Input::kPasted, "-image", "disk-image", "-", ""},
  };
  for (const Case& c : cases) {
    // A box of its own for each row keeps a balloon, limit or text from one row out of the next.
    ConsoleEditToolTip edit(c.kind);
    ASSERT_TRUE(edit.Create(&host, 1101, "", ui::Rect::FromSize(20, 20, 300, 24), ui::cs::kTabStop)) << c.what;
    edit.SetValidationEnabled(c.validation);
    edit.SetSpecialCharsForbidden(c.special_forbidden);
    edit.SetMaxLength(c.max_length, limit_message);
    edit.SetText(c.before);
    // An empty selection at the end puts the caret behind the old text, so that input is appended
    // and "disk" plus "-image" gives "disk-image".
    edit.SetSel(static_cast<int>(c.before.size()), static_cast<int>(c.before.size()));
    edit.SetFocus();
    if (c.input == Input::kTyped) {
      ui::testing::TypeText(edit, c.text);
    } else {
      ui::SetClipboardText(c.text);
      ui::testing::PressKey(edit, ui::testing::Key::kPaste);
    }
    EXPECT_EQ(edit.GetText(), c.after) << c.what;
    ConsoleBalloonToolTip& balloon = edit.balloon();
    if (c.title == "-") {
      EXPECT_FALSE(balloon.IsShown()) << c.what;
    } else {
      EXPECT_TRUE(balloon.IsShown()) << c.what;
      EXPECT_EQ(balloon.title(), c.title) << c.what;
      EXPECT_EQ(balloon.tip_text(), c.body) << c.what;
    }
  }
}

TEST_F(MarkupControlsEditToolTip, BackspaceIsAcceptedAtTheLimitAndHidesTheBalloon) {
  ConsoleEditToolTip edit(ConsoleEditToolTip::kPrintable);
  ASSERT_TRUE(edit.Create(&host, 1101, "", ui::Rect::FromSize(20, 20, 300, 24), ui::cs::kTabStop));
  edit.SetMaxLength(4, kLengthMessage);
  edit.SetFocus();
  // The first four characters fill the box; the fifth is refused and brings up the balloon.
  ui::testing::TypeText(edit, "abcde");
  EXPECT_EQ(edit.GetText(), "abcd");
  EXPECT_TRUE(edit.balloon().IsShown());
  // Backspace has to pass the length check although the box is full, or the user could not make
  // room again.
  ui::testing::PressKey(edit, ui::testing::Key::kBackspace);
  EXPECT_EQ(edit.GetText(), "abc");
  EXPECT_FALSE(edit.balloon().IsShown());
}

TEST_F(MarkupControlsEditToolTip, TheBalloonPointsBelowTheCaretAndHidesAfterThreeSecondsOrAClick) {
  os::ManualClock clock;
  // In force before the box and its balloon exist, so the balloon's time runs on the manual clock.
  // The box is declared later and so is destroyed before the override ends.
  os::ScopedClockOverride use(clock);
  ConsoleEditToolTip edit(ConsoleEditToolTip::kFolderName);
  ASSERT_TRUE(edit.Create(&host, 1101, "", ui::Rect::FromSize(20, 20, 300, 24), ui::cs::kTabStop));
  edit.SetFocus();
  ui::testing::TypeText(edit, "images");
  // Read before the refused ':' is typed; since that character is not inserted, the caret is still
  // here when the balloon appears.
  const ui::Point caret = edit.GetCaretPos();
  ui::testing::TypeText(edit, ":");
  ConsoleBalloonToolTip& balloon = edit.balloon();
  ASSERT_TRUE(balloon.IsShown());
  const ui::Rect box = edit.GetScreenRect();
  // The point is the box's screen corner plus the caret's position, moved 2 right and 15 down.
  // With the box at (60, 60) and the caret at (40, 4) it is (102, 79).
  EXPECT_EQ(balloon.tracked_point(), (ui::Point{box.left + caret.x + 2, box.top + caret.y + 15}));
  ASSERT_TRUE(ui::testing::SaveScreenshot(balloon, controls_testing::ScreenshotPath("controls_balloon")));

  // One millisecond short of the limit and then exactly on it, which pins the delay to 3000 ms.
  // Moving the clock is not enough by itself: the pending messages have to be processed for the
  // balloon to hide.
  clock.Advance(2999);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(balloon.IsShown());
  clock.Advance(1);
  ui::ProcessPendingMessages();
  EXPECT_FALSE(balloon.IsShown()) << "3000 ms after it was shown";

  // Another refused character brings the balloon back after it timed out, so hiding it does not
  // use it up.
  ui::testing::TypeText(edit, "*");
  ASSERT_TRUE(balloon.IsShown());
  ui::testing::Click(balloon, {30, 30});
  EXPECT_FALSE(balloon.IsShown()) << "a click on the balloon hides it";

  ui::Edit other;
  ASSERT_TRUE(other.Create(&host, 1102, "", ui::Rect::FromSize(20, 60, 300, 24), ui::cs::kTabStop));
  ui::testing::TypeText(edit, "?");
  ASSERT_TRUE(balloon.IsShown());
  other.SetFocus();
  EXPECT_FALSE(balloon.IsShown()) << "the box lost the focus";
  // None of the refused ':', '*' and '?' got into the text along the way.
  EXPECT_EQ(edit.GetText(), "images");
}

}  // namespace
