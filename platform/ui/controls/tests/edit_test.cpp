/*
 * Drives edit boxes with simulated keys, the clipboard and SetText, then compares GetText and the
 * commands recorded by the parent window with what is expected. Style, length limit and mask act
 * while text goes in, whereas a pattern just judges the finished text. A subclass shows that
 * refusing a character or a paste takes no more than swallowing its message in the window
 * procedure. The last test needs no window: it checks the translation of a mask into the toolkit's
 * own notation.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/test_application.h"

namespace ui {
namespace {

using test_support::ParentWindow;
using testing::Key;

// The shape of the console's validating edit box: characters it does not allow are refused in
// the window procedure, typed or pasted.
class NoSpecialCharsEdit : public Edit {
 public:
  int refusals = 0;
  // Returning 0 without calling Edit::WindowProc swallows the message, so the text stays as it
  // was. A paste is judged as a whole: the first special character drops all of it and counts as
  // one refusal, however many follow.
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == msg::kChar && IsSpecial(static_cast<char32_t>(wparam))) {
      ++refusals;
      return 0;
    }
    if (message == msg::kPaste) {
      for (char c : GetClipboardText()) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into a huge char32_t
        // where char is signed.
        if (IsSpecial(static_cast<unsigned char>(c))) {
          ++refusals;
          return 0;
        }
      }
    }
    return Edit::WindowProc(message, wparam, lparam);
  }

 private:
  // The minus sign is not in the set, which is why pasting "-42" goes through.
  static bool IsSpecial(char32_t c) { return std::u32string_view(U"!@#$%^&*()+{}[]").find(c) != std::u32string_view::npos; }
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
  // The boxes are locals of the test bodies, so they are destroyed before this parent.
  ParentWindow parent;
};

// Each row gets a fresh box, so style, limit and mask cannot leak into the next. Characters that
// do not fit are skipped and typing goes on: with "HH:HH:HH", typing 0aG1fz22 loses G and z, and
// the colons fill themselves in, giving 0a:1f:22.
TEST_F(EditTest, TypedTextPassesTheStyleTheLimitAndTheMask) {
  struct Case {
    const char* what;
    uint32_t style;
    int limit;
    const char* mask;
    const char* typed;
    const char* text;
    bool max_text_reported;
  };
  const Case cases[] = {
      {"plain", 0, 0, "", "storage-1", "storage-1", false},
      {"digits only", cs::kNumber, 0, "", "a1b2c3", "123", false},
      {"limit", 0, 3, "", "abcd", "abc", true},
      {"backspace", 0, 0, "", "ab\b", "a", false},
      {"hexadecimal mask", 0, 0, "HH:HH:HH", "0aG1fz22", "0a:1f:22", false},
      {"digit mask with literals", 0, 0, "00-00", "12x34", "12-34", false},
      {"upper case", cs::kUpperCase, 0, "", "ab1c", "AB1C", false},
      {"upper-case hexadecimal mask", cs::kUpperCase, 0, "HH:HH:HH", "0aG1fz22", "0A:1F:22", false},
  };
  for (const Case& c : cases) {
    Edit edit;
    ASSERT_TRUE(edit.Create(&parent, 3031, "", Rect::FromSize(0, 0, 120, 20), c.style));
    // A limit of 0 in the table means that no limit is set at all.
    if (c.limit > 0) edit.SetLimitText(c.limit);
    if (*c.mask != '\0') edit.SetMask(c.mask);
    edit.SetFocus();
    // Cleared after creation and focusing, so that just the commands caused by typing are judged.
    parent.commands.clear();
    for (const char* p = c.typed; *p != '\0'; ++p) {
      if (*p == '\b') {
        testing::PressKey(edit, Key::kBackspace);
      } else {
        testing::TypeText(edit, std::string(1, *p));
      }
    }
    EXPECT_EQ(edit.GetText(), c.text) << c.what;
    EXPECT_EQ(!parent.CommandsWithCode(cmd::kEditMaxText).empty(), c.max_text_reported) << c.what;
  }
}

TEST_F(EditTest, ASubclassRefusesCharactersTypedOrPastedThroughTheWindowProcedure) {
  NoSpecialCharsEdit edit;
  ASSERT_TRUE(edit.Create(&parent, 3032, "", Rect::FromSize(0, 0, 120, 20)));
  edit.SetFocus();
  testing::TypeText(edit, "ab!c");
  EXPECT_EQ(edit.GetText(), "abc");
  // The scan stops at the opening bracket, so this paste adds one refusal. With the typed
  // exclamation mark that makes the 2 expected at the end.
  SetClipboardText("x(y)");
  testing::PressKey(edit, Key::kPaste);
  EXPECT_EQ(edit.GetText(), "abc");
  SetClipboardText("-42");
  testing::PressKey(edit, Key::kPaste);
  EXPECT_EQ(edit.GetText(), "abc-42");
  EXPECT_EQ(edit.refusals, 2);
}

// Pasting treats the two rules differently. A text with a non-digit is refused whole, so "12ab"
// leaves the box empty where typing would keep 12, while a text that is too long is cut: "123456"
// becomes "1234" under a limit of 4.
TEST_F(EditTest, PastingRespectsDigitsOnlyAndTheLimit) {
  Edit digits;
  ASSERT_TRUE(digits.Create(&parent, 3033, "", Rect::FromSize(0, 0, 120, 20), cs::kNumber));
  digits.SetLimitText(4);
  digits.SetFocus();
  SetClipboardText("12ab");
  testing::PressKey(digits, Key::kPaste);
  EXPECT_EQ(digits.GetText(), "");
  SetClipboardText("123456");
  testing::PressKey(digits, Key::kPaste);
  EXPECT_EQ(digits.GetText(), "1234");
}

TEST_F(EditTest, AnUpperCaseEditShowsPastedAndSetTextUpperCase) {
  Edit mac;
  ASSERT_TRUE(mac.Create(&parent, 3035, "", Rect::FromSize(0, 0, 120, 20), cs::kUpperCase));
  mac.SetText("00:0a:bc");
  EXPECT_EQ(mac.GetText(), "00:0A:BC");
  mac.SetFocus();
  // The paste lands at the end of the text that SetText left, and its letters are raised just as
  // that text's were.
  SetClipboardText(":de");
  testing::PressKey(mac, Key::kPaste);
  EXPECT_EQ(mac.GetText(), "00:0A:BC:DE");
  Edit plain;
  ASSERT_TRUE(plain.Create(&parent, 3036, "", Rect::FromSize(0, 30, 120, 20)));
  plain.SetText("ab");
  EXPECT_EQ(plain.GetText(), "ab") << "other edits keep the case";
}

TEST_F(EditTest, APatternIsAWholeTextTestThatDoesNotRestrictTyping) {
  Edit time;
  ASSERT_TRUE(time.Create(&parent, 3034, "", Rect::FromSize(0, 0, 120, 20)));
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"", "anything", true},
      {"[0-2][0-9]:[0-5][0-9]", "12:30", true},
      {"[0-2][0-9]:[0-5][0-9]", "12:30 ", false},  // the whole text must match
      {"[0-2][0-9]:[0-5][0-9]", "x12:30", false},
      {"[0-2][0-9]:[0-5][0-9]", "1230", false},
  };
  // One box serves all rows, so the pattern is replaced before each text. The text is stored even
  // where it fails the pattern, and an empty pattern accepts anything.
  for (const Case& c : cases) {
    time.SetPattern(c.pattern);
    time.SetText(c.text);
    EXPECT_EQ(time.GetText(), c.text);
    EXPECT_EQ(time.MatchesPattern(), c.matches) << c.pattern << " / " << c.text;
  }
}

TEST_F(EditTest, ChangesAndFocusAreReportedToTheParentById) {
  Edit first;
  Edit second;
  ASSERT_TRUE(first.Create(&parent, 3035, "", Rect::FromSize(0, 0, 120, 20)));
  ASSERT_TRUE(second.Create(&parent, 3036, "", Rect::FromSize(0, 30, 120, 20)));
  testing::Activate(parent);
  first.SetFocus();
  // Drops the notices of the first box gaining the focus. What remains comes from the two calls
  // below: a change from 3035, then its loss of focus and the gain of 3036.
  parent.commands.clear();
  first.SetText("x");
  second.SetFocus();
  using C = ParentWindow::Command;
  EXPECT_EQ(parent.CommandsWithCode(cmd::kEditChange), (std::vector<C>{{3035, cmd::kEditChange}}));
  EXPECT_EQ(parent.CommandsWithCode(cmd::kEditKillFocus), (std::vector<C>{{3035, cmd::kEditKillFocus}}));
  EXPECT_EQ(parent.CommandsWithCode(cmd::kEditSetFocus), (std::vector<C>{{3036, cmd::kEditSetFocus}}));
}

// Some letters swap meaning between the notations: 0 becomes 9 and 9 becomes 0. The X in "(X)" is
// a literal here but a mask character for the toolkit, so it gets a backslash. The prompt follows
// a semicolon, except that an empty mask stays empty.
TEST(EditMask, MapsToTheToolkitMaskWithLiteralsEscaped) {
  struct Case {
    const char* mask;
    char prompt;
    const char* toolkit;
  };
  const Case cases[] = {
      {"HH:HH:HH:HH:HH:HH", '_', "HH:HH:HH:HH:HH:HH;_"},
      {"00/00/0000", ' ', "99/99/9999; "},
      {"L?Aa&c#9", '_', "AaNnXx#0;_"},
      {"(X)", '*', "(\\X);*"},
      {"", '_', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolkitInputMask(c.mask, c.prompt), c.toolkit) << c.mask;
}

}  // namespace
}  // namespace ui
