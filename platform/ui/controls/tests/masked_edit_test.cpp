/*
 * Checks what a box with an input mask reads as before it is completely filled. The text includes
 * the mask's separators, with an underscore for each open place, and must be the same with and
 * without the focus. A second test saves a picture of blank boxes and checks just that the saving
 * worked.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using test_support::ParentWindow;

TEST(UiInputMasks, AMaskedBoxShowsAndReadsItsLiteralWhileBlank) {
  ParentWindow parent;
  const struct {
    const char* what;
    const char* mask;
    const char* typed;
    // Typed digits fill the places from the left and step over separators: 031 in a date gives
    // 03/1_/____.
    const char* text;
  } cases[] = {
      {"an empty time", "00:00", "", "__:__"},
      {"an empty date", "00/00/0000", "", "__/__/____"},
      {"a date begun", "00/00/0000", "031", "03/1_/____"},
      {"a whole time", "00:00", "0930", "09:30"},
  };
  for (const auto& c : cases) {
    Edit box;
    ASSERT_TRUE(box.Create(&parent, 3031, "", Rect::FromSize(0, 0, 120, 20), cs::kTabStop));
    box.SetMask(c.mask);
    box.SetFocus();
    testing::TypeText(box, c.typed);
    EXPECT_EQ(box.GetText(), c.text) << c.what;
    // Moves the focus out of the box, since the blank places must read the same afterwards.
    parent.SetFocus();
    EXPECT_EQ(box.GetText(), c.text) << c.what << ", without the focus";
  }
  Edit plain;
  ASSERT_TRUE(plain.Create(&parent, 3032, "", Rect::FromSize(0, 0, 120, 20)));
  EXPECT_EQ(plain.GetText(), "") << "no mask, no literal";
  plain.SetMask("00:00");
  // Removing the mask must also remove its separators and underscores, leaving an empty text.
  plain.SetMask("");
  EXPECT_EQ(plain.GetText(), "") << "the mask removed";
}

TEST(UiInputMasks, EmptyTimeAndDateBoxesAsTheyAreDrawn) {
  ParentWindow parent;
  Edit time, date;
  ASSERT_TRUE(time.Create(&parent, 3031, "", Rect::FromSize(10, 10, 80, 22)));
  ASSERT_TRUE(date.Create(&parent, 3032, "", Rect::FromSize(10, 40, 120, 22)));
  time.SetMask("00:00");
  date.SetMask("00/00/0000");
  parent.Resize(150, 75);
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("masked_boxes")));
}

}  // namespace
}  // namespace ui
