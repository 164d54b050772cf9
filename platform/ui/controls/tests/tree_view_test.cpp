/*
 * The first test builds a small tree of two top-level items and one child, and passes the returned
 * handles back to read, select and delete items. Selection notices are collected through the
 * parent's on_notify handler. The second test checks that the control factory makes a TreeView
 * from its type name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/tests/parent_window.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/dialog/control_factory.h"

namespace ui {
namespace {

using test_support::ParentWindow;

TEST(TreeViewTest, ItemsKeepTheirPlacesDataAndSelectionNotices) {
  ParentWindow parent;
  TreeView tree;
  ASSERT_TRUE(tree.Create(&parent, 3100, "", Rect::FromSize(0, 0, 200, 200)));
  std::vector<uintptr_t> selected;
  parent.on_notify = [&](NotifyHeader& header) -> intptr_t {
    if (header.code == nm::kTreeSelChanged) selected.push_back(reinterpret_cast<NotifyTreeView&>(header).item);
    return 0;
  };
  const uintptr_t images = tree.InsertItem(TreeView::kRoot, "images");
  const uintptr_t other = tree.InsertItem(TreeView::kRoot, "other");
  const uintptr_t sub = tree.InsertItem(images, "sub");
  ASSERT_NE(sub, 0u);
  EXPECT_EQ(tree.GetChildren(TreeView::kRoot), (std::vector<uintptr_t>{images, other}));
  EXPECT_EQ(tree.GetChildren(images), std::vector<uintptr_t>{sub});
  EXPECT_EQ(tree.GetParentItem(sub), images);
  // A top-level item has no parent item, so the answer is 0, the same value as kRoot.
  EXPECT_EQ(tree.GetParentItem(images), 0u);
  EXPECT_TRUE(tree.SetItemData(sub, 42));
  EXPECT_EQ(tree.GetItemData(sub), 42u);
  EXPECT_EQ(tree.GetItemText(sub), "sub");
  EXPECT_TRUE(tree.Expand(images));
  EXPECT_TRUE(tree.IsExpanded(images));

  EXPECT_TRUE(tree.SelectItem(sub));
  EXPECT_EQ(tree.GetSelectedItem(), sub);
  // The item is already current, so the call succeeds but `selected` still holds a single entry.
  EXPECT_TRUE(tree.SelectItem(sub));  // no change, no notice
  EXPECT_EQ(selected, std::vector<uintptr_t>{sub});

  // A deleted item's handle names nothing any more.
  EXPECT_TRUE(tree.DeleteChildren(images));
  EXPECT_TRUE(tree.GetChildren(images).empty());
  EXPECT_EQ(tree.GetItemText(sub), "");
  // The stale handle is looked up among the tree's present items and not found, so it is refused
  // without being dereferenced.
  EXPECT_FALSE(tree.SetItemData(sub, 1));
  EXPECT_EQ(tree.InsertItem(sub, "orphan"), 0u);
  EXPECT_FALSE(tree.SelectItem(sub));
  // Deleting kRoot empties the top level, which here removes both "images" and "other".
  EXPECT_TRUE(tree.DeleteItem(TreeView::kRoot));
  EXPECT_TRUE(tree.GetChildren(TreeView::kRoot).empty());
}

TEST(TreeViewTest, TemplatesKnowTheTreeByItsTypeName) {
  // The cast gives null for any other control type, so this checks the type as well as the
  // creation; the second line shows that case is ignored.
  EXPECT_NE(dynamic_cast<TreeView*>(CreateControlOfType("tree").get()), nullptr);
  EXPECT_NE(dynamic_cast<TreeView*>(CreateControlOfType("TREE").get()), nullptr);
}

}  // namespace
}  // namespace ui
