/*
 * Checks which notices controls give about their enabled state and about losing the focus. A check
 * box records the kEnable messages reaching its window procedure, while the parent window records
 * the commands sent by an address input. Both tests repeat a call that changes nothing, to show
 * that notices follow changes and not calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/window/messages.h"

namespace ui {
namespace {

using test_support::ParentWindow;

// A check box that keeps the enable notices its window procedure gets.
class RecordingCheckBox : public CheckBox {
 public:
  std::vector<uintptr_t> enables;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // The value recorded is 0 for disabling and 1 for enabling; the message still goes on to
    // CheckBox.
    if (message == msg::kEnable) enables.push_back(wparam);
    return CheckBox::WindowProc(message, wparam, lparam);
  }
};

TEST(UiInputNotices, AWindowHearsOfItsOwnEnablingAndDisablingOnlyWhenItChanges) {
  ParentWindow parent;
  Window group;
  ASSERT_TRUE(group.Create(&parent, 10, "Group", "", Rect::FromSize(0, 0, 200, 100), style::kVisible));
  RecordingCheckBox box;
  ASSERT_TRUE(box.Create(&group, 3011, "Use CHAP", Rect::FromSize(5, 5, 100, 20)));
  box.Enable(false);
  // The box is already disabled, so this call adds no second 0 to the record.
  box.Enable(false);
  box.Enable(true);
  EXPECT_EQ(box.enables, (std::vector<uintptr_t>{0, 1}));
  group.Enable(false);
  EXPECT_FALSE(box.IsEnabled());
  group.Enable(true);
  EXPECT_EQ(box.enables, (std::vector<uintptr_t>{0, 1})) << "the group's state is not the box's own";
  // The box's own state outlives the group's: disabled here, it stays disabled after the group is
  // enabled again, and the group's two changes add nothing to the record.
  box.Enable(false);
  group.Enable(false);
  group.Enable(true);
  EXPECT_FALSE(box.IsEnabled());
  EXPECT_EQ(box.enables, (std::vector<uintptr_t>{0, 1, 0}));
}

TEST(UiInputNotices, AnAddressInputReportsTheLossOfFocusOnceWhenTheFocusLeavesIt) {
  ParentWindow parent;
  testing::Activate(parent);
  IpAddress address;
  Edit name;
  ASSERT_TRUE(address.Create(&parent, 3101, "10.0.0.1", Rect::FromSize(5, 5, 150, 22), cs::kTabStop));
  ASSERT_TRUE(name.Create(&parent, 3031, "", Rect::FromSize(5, 40, 150, 22), cs::kTabStop));
  // The address input has several fields but counts as one control to the parent, so going from
  // field 0 to 2 and 3 must not look like a loss of focus.
  address.SetFieldFocus(0);
  ASSERT_TRUE(address.HasFocus());
  address.SetFieldFocus(2);
  address.SetFieldFocus(3);
  EXPECT_TRUE(parent.CommandsWithCode(cmd::kEditKillFocus).empty()) << "moves between its fields";
  name.SetFocus();
  EXPECT_EQ(parent.CommandsWithCode(cmd::kEditKillFocus), (std::vector<ParentWindow::Command>{{3101, cmd::kEditKillFocus}}));
  // The focus is already in the other box, so neither this call nor destroying the address input
  // may add a second notice.
  name.SetFocus();
  address.Destroy();
  EXPECT_EQ(parent.CommandsWithCode(cmd::kEditKillFocus).size(), 1u);
}

}  // namespace
}  // namespace ui
