/*
 * Follows a window's big and small icon through the window's life: before it exists, while it is
 * open, after it is destroyed and once it is created again. The steps build on each other, as each
 * set is checked against the picture left by the one before.
 */
#include <gtest/gtest.h>

#include "platform/ui/images/window_icon.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/testing/test_picture.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

class UiWindowIcon : public ::testing::Test {
 protected:
  // Runs before each test, because Qt widgets need an application object before the first one is
  // made.
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(UiWindowIcon, TheBigAndTheSmallIconAreKeptApartAndEachSetReturnsTheOneBefore) {
  Window window;
  // The null result alone would not show that the picture was dropped, since a first set also
  // returns null; the get after it does.
  EXPECT_TRUE(SetWindowIcon(window, WindowIconSize::kBig, testing::TestPicture(32, 32)).IsNull());
  EXPECT_TRUE(GetWindowIcon(window, WindowIconSize::kBig).IsNull()) << "nothing kept before the window exists";
  ASSERT_TRUE(window.Create(nullptr, 0, "Browser", "Open", Rect::FromSize(0, 0, 200, 100), style::kCaption));

  EXPECT_TRUE(SetWindowIcon(window, WindowIconSize::kSmall, testing::TestPicture(16, 16)).IsNull());
  EXPECT_TRUE(GetWindowIcon(window, WindowIconSize::kBig).IsNull());
  EXPECT_EQ(GetWindowIcon(window, WindowIconSize::kSmall).size(), (Size{16, 16}));
  EXPECT_TRUE(SetWindowIcon(window, WindowIconSize::kBig, testing::TestPicture(32, 32)).IsNull());
  EXPECT_EQ(GetWindowIcon(window, WindowIconSize::kBig).size(), (Size{32, 32}));
  EXPECT_EQ(GetWindowIcon(window, WindowIconSize::kSmall).size(), (Size{16, 16})) << "the small one stays";

  // Three distinct sizes, 16, 32 and 48, let the size alone tell which picture came back.
  const Image previous = SetWindowIcon(window, WindowIconSize::kBig, testing::TestPicture(48, 48));
  EXPECT_EQ(previous.size(), (Size{32, 32}));
  EXPECT_EQ(GetWindowIcon(window, WindowIconSize::kBig).size(), (Size{48, 48}));
  EXPECT_EQ(SetWindowIcon(window, WindowIconSize::kSmall, Image()).size(), (Size{16, 16}));
  EXPECT_TRUE(GetWindowIcon(window, WindowIconSize::kSmall).IsNull()) << "a null image takes it away";

  window.Destroy();
  EXPECT_TRUE(GetWindowIcon(window, WindowIconSize::kBig).IsNull()) << "gone with the window";
  // The same Window object is used again, so an icon kept in it rather than with its widget would
  // show up here.
  ASSERT_TRUE(window.Create(nullptr, 0, "Browser", "Open", Rect::FromSize(0, 0, 200, 100), style::kCaption));
  EXPECT_TRUE(GetWindowIcon(window, WindowIconSize::kBig).IsNull()) << "a new window starts without";
}

}  // namespace
}  // namespace ui
