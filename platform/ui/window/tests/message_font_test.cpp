/*
 * Checks that the message font is one shared object with a usable family and height, and that a
 * window reports back the family, height and weight it was last given.
 */
#include <gtest/gtest.h>

#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/message_font.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

class UiWindowMessageFont : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(UiWindowMessageFont, IsMadeOnceAndAWindowGivenItShowsIt) {
  const Window::TextFont& font = MessageFont();
  EXPECT_EQ(&MessageFont(), &font) << "one font for the process";
  EXPECT_FALSE(font.family.empty());
  EXPECT_GT(font.pixel_height, 0);

  Window window;
  ASSERT_TRUE(window.Create(nullptr, 0, "Node", "", Rect::FromSize(0, 0, 100, 40), 0));
  // Another height goes in first, so the checks below cannot pass merely because a new window
  // already has the message font.
  window.SetTextFont({font.family, font.pixel_height + 7, 700});
  window.SetTextFont(font);
  const Window::TextFont shown = window.GetTextFont();
  EXPECT_EQ(shown.family, font.family);
  EXPECT_EQ(shown.pixel_height, font.pixel_height);
  EXPECT_EQ(shown.weight, font.weight);
}

}  // namespace
}  // namespace ui
