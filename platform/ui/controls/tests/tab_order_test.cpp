/*
 * Four controls are created on one page, then PutFirstInTabOrder is called twice and the order
 * read back with TabOrder. The second call starts from the order that the first one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/window/tab_order.h"

namespace ui {
namespace {

using test_support::ParentWindow;

TEST(UiInputTabOrder, ControlsMadeLaterCanComeFirstWithoutMoving) {
  ParentWindow page;
  Edit name, mask;
  IpAddress address;
  Edit later;
  ASSERT_TRUE(name.Create(&page, 3351, "", Rect::FromSize(5, 5, 100, 20), cs::kTabStop));
  ASSERT_TRUE(mask.Create(&page, 3352, "", Rect::FromSize(5, 30, 100, 20), cs::kTabStop));
  ASSERT_TRUE(address.Create(&page, 3374, "", Rect::FromSize(5, 55, 150, 20), cs::kTabStop));
  ASSERT_TRUE(later.Create(&page, 3375, "", Rect::FromSize(5, 80, 100, 20), cs::kTabStop));
  EXPECT_EQ(TabOrder(page), (std::vector<Window*>{&name, &mask, &address, &later})) << "creation order";
  const Rect where = address.GetRect();

  // The named controls lead in the order given and the null entry is skipped; name and mask follow
  // in their former relative order.
  PutFirstInTabOrder({&later, &address, nullptr});
  EXPECT_EQ(TabOrder(page), (std::vector<Window*>{&later, &address, &name, &mask}));
  EXPECT_EQ(address.GetRect(), where) << "nothing moves";
  // Only mask moves to the front; later, address and name keep the order of the previous step.
  PutFirstInTabOrder({&mask});
  EXPECT_EQ(TabOrder(page), (std::vector<Window*>{&mask, &later, &address, &name}));
}

}  // namespace
}  // namespace ui
