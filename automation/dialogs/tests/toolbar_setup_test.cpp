// The file browser dialog's toolbar set-up on a bar of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "automation/dialogs/toolbar_setup.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace lumivanex {
namespace {

TEST(ToolBarSetUpTest, IconsTakeTheirPlacesAndAnEmptyTableLeavesAListThatGrows) {
  ui::testing::TestApplication();
  ui::ImageManager images;
  // The unknown icon sits in the middle on purpose: 239 must still land at image 2 and must not
  // slide down into the gap at 1.
  const std::array<uint32_t, 3> icons = {235, 999, 239};  // 999: no icon of the library
  FillImageList(images, icons, 16, 16);
  EXPECT_TRUE(images.Contains(0));
  EXPECT_FALSE(images.Contains(1));
  EXPECT_TRUE(images.Contains(2));
  EXPECT_EQ(images.Sizes(2), std::vector<int>{16});
  // The list is still filled here, so a count of 0 proves that an empty table clears old images.
  // The next call then shows that the emptied list can be filled again.
  FillImageList(images, std::span<const uint32_t>(), 16, 16);
  EXPECT_EQ(images.Count(), 0u);
  FillImageList(images, std::span<const uint32_t>(icons).first(1), -1, -1);
  EXPECT_EQ(images.Sizes(0), std::vector<int>{32});
}

TEST(ToolBarSetUpTest, TheTableReplacesEveryButtonWithSeparatorsOfTheirWidth) {
  ui::testing::TestApplication();
  ui::Window parent;
  ASSERT_TRUE(parent.Create(nullptr, 0, "Bar", "bar", ui::Rect::FromSize(0, 0, 300, 40), ui::style::kVisible));
  ui::ImageManager images;
  ui::ToolBar bar;
  ASSERT_TRUE(bar.CreateIn(&parent, 7, ui::Rect::FromSize(0, 0, 300, 30), &images));
  // A button from before the set-up, which must be gone afterwards.
  bar.AddButton(99, "old");
  // Each entry is text id, command id, image. In {0, 0, 6} the command id of 0 makes a separator,
  // and the 6 is its width instead of an image number.
  const std::array<ToolBarButton, 4> buttons = {{{0, 228, 1}, {0, 0, 6}, {0, 225, 3}, {0, 226, 2}}};
  SetUpToolBarButtons(bar, buttons);
  ASSERT_EQ(bar.GetControlCount(), 4);
  EXPECT_EQ(bar.FindControl(99), -1);
  EXPECT_TRUE(bar.IsSeparator(1));
  EXPECT_EQ(bar.GetSeparatorWidth(1), 6);
  // Index 0 is a button, for which the bar reports -1 as separator width.
  EXPECT_EQ(bar.GetSeparatorWidth(0), -1);
  EXPECT_EQ(bar.GetIcon(225), 3u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar.GetCaptionAt(i), "") << i;
  SetUpToolBarButtons(bar, std::span<const ToolBarButton>());
  EXPECT_EQ(bar.GetControlCount(), 0);
}

}  // namespace
}  // namespace lumivanex
