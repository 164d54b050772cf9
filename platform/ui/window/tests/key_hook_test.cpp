/*
 * Checks that a key hook set for a page sees keys pressed elsewhere in the same sheet too, and
 * that hiding the page or setting an empty hook silences it. The hook appends to one vector that
 * is not cleared, so each check counts on what the earlier presses left there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/key_hook.h"
#include "platform/ui/window/virtual_keys.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

class UiInputKeyHook : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(UiInputKeyHook, APageSeesTheKeysOfItsWindowWhileShown) {
  Window sheet;
  ASSERT_TRUE(sheet.Create(nullptr, 0, "Sheet", "Add Device", Rect::FromSize(0, 0, 300, 200), style::kCaption | style::kVisible));
  Window page;
  ASSERT_TRUE(page.Create(&sheet, 1, "Page", "", Rect::FromSize(0, 0, 300, 150), style::kVisible));
  Window buttons;
  ASSERT_TRUE(buttons.Create(&sheet, 2, "Buttons", "", Rect::FromSize(0, 150, 300, 50), style::kVisible));
  testing::Activate(sheet);
  std::vector<uint32_t> keys;
  SetKeyHook(page, [&](const KeyPress& press) {
    keys.push_back(press.key);
    return false;
  });
  // This press is aimed at the page's sibling, so a hook fed only by the page's own keys would
  // record just kDown.
  testing::PressKey(buttons, testing::Key::kTab);
  testing::PressKey(page, testing::Key::kDown);
  EXPECT_EQ(keys, (std::vector<uint32_t>{vk::kTab, vk::kDown})) << "also a key aimed beside the page";
  page.Show(false);
  testing::PressKey(buttons, testing::Key::kTab);
  EXPECT_EQ(keys.size(), 2u) << "a hidden page sees nothing";
  page.Show(true);
  // The page is shown again first, so the silence below comes from the empty hook and not from
  // hiding.
  SetKeyHook(page, {});
  testing::PressKey(page, testing::Key::kTab);
  EXPECT_EQ(keys.size(), 2u) << "removed";
}

}  // namespace
}  // namespace ui
