// The view's own behaviour: the selection getters, the row tooltip, the key actions, the view's
// width in the options, re-translation, and the operations that must change nothing.

#include <gtest/gtest.h>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/report/tip_window.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using tree_testing::DeviceReply;
using tree_testing::TargetReply;
using tree_testing::TreeTest;

class TreeViewTest : public TreeTest {
 protected:
  // The centre of the shown row with this caption, in the control's client pixels.
  ui::Point CentreOf(const std::string& caption) {
    const ui::Rect rect = view_.tree_control().GetRowRect(view_.tree_control().FindRow(Row(caption)));
    return ui::Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
};

// The servers root opens expanded: its servers show without a click; their own rows stay
// collapsed.
TEST_F(TreeViewTest, TheServersShowFromTheStart) {
  Server("127.0.0.1", TargetReply("iqn.a:1"), "");
  view_.OnInitialUpdate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1  127.0.0.1 : 3261", "0 Clusters"}))
      << "the clusters folder is there without a cluster";
}

TEST_F(TreeViewTest, SelectionGettersWithAndWithoutASelection) {
  const SharedPtr<Connection> server =
      Server("127.0.0.1", TargetReply("iqn.x:t"), DeviceReply("imagefile1", "iqn.x:t"));
  view_.OnInitialUpdate();
  ExpandAll();
  view_.tree_control().ClearSelection();
  EXPECT_EQ(view_.GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(view_.GetSelectedConnection().Get(), nullptr);
  EXPECT_EQ(view_.GetSelectedDevice().Get(), nullptr);
  EXPECT_TRUE(view_.GetSelectedHostID().IsEmpty());
  EXPECT_TRUE(view_.GetSelectedTargetsAndDevices().empty());
  view_.RebuildTree();
  EXPECT_EQ(Rows().size(), 5u) << "root, server, target, device and the clusters folder";
  Select("imagefile1");
  ASSERT_NE(view_.GetSelectedDevice().Get(), nullptr);
  EXPECT_EQ(view_.GetSelectedDevice()->GetDeviceName(), "imagefile1");
  EXPECT_EQ(view_.GetSelectedConnection().Get(), server.Get());
  EXPECT_EQ(view_.GetSelectedTargetsAndDevices().size(), 1u);
  Select(" 127.0.0.1 : 3261");
  EXPECT_TRUE(view_.GetSelectedTargetsAndDevices().empty());
  EXPECT_EQ(view_.GetPreferredSize(), (std::pair<int, int>{180, 400}));
}

// A device in trouble has a tip with its state; the tip goes when the pointer moves onto a row
// without one.
TEST_F(TreeViewTest, TheTooltipFollowsTheRows) {
  Server("127.0.0.1", TargetReply("iqn.x:t"), DeviceReply("broken", "iqn.x:t", 1));
  view_.OnInitialUpdate();
  ExpandAll();
  ui::TipWindow& tip = view_.tip_window();
  view_.ShowItemTooltip(CentreOf("broken"));
  EXPECT_TRUE(tip.IsVisible());
  EXPECT_EQ(tip.title(), "Error");
  // The target passes on the tip of its first device.
  view_.ShowItemTooltip(CentreOf(" 127.0.0.1 : 3261"));
  EXPECT_FALSE(tip.IsVisible());
  view_.ShowItemTooltip(CentreOf("iqn.x:t"));
  EXPECT_TRUE(tip.IsVisible());
  view_.ShowItemTooltip(ui::Point{5, 5000});
  EXPECT_FALSE(tip.IsVisible());
  // The pointer moving over the rows does the same.
  ui::testing::MouseMove(view_.tree_control(), CentreOf("broken"));
  EXPECT_TRUE(tip.IsVisible());
  ui::testing::MouseMove(view_.tree_control(), CentreOf("Lumivane Servers"));
  EXPECT_FALSE(tip.IsVisible());
}

// The tip shows at once in the tree's quiet colours and goes by itself five seconds later; a
// move onto another row with a tip starts the five seconds again.
TEST_F(TreeViewTest, TheTipShowsAtOnceInItsColoursAndGoesAfterFiveSeconds) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  Server("127.0.0.1", TargetReply("iqn.x:t"), DeviceReply("broken", "iqn.x:t", 1));
  view_.OnInitialUpdate();
  ExpandAll();
  ui::TipWindow& tip = view_.tip_window();
  view_.ShowItemTooltip(CentreOf("broken"));
  ASSERT_TRUE(tip.IsVisible());
  EXPECT_TRUE(ui::testing::SaveScreenshot(tip, ui::testing::ScreenshotPath("tree_tip")));
  const ui::Rect shown = tip.GetScreenRect();
  // The background at the tip's corner, inside its margins.
  EXPECT_EQ(ui::testing::PixelAt(tip, ui::Point{1, 1}), (ui::Color{243, 244, 248}));
  // The text's darkest pixel is the tip's grey, never the kit's black.
  bool grey_text = false;
  for (int x = 0; x < shown.right - shown.left && !grey_text; ++x) {
    for (int y = 0; y < shown.bottom - shown.top && !grey_text; ++y) {
      grey_text = ui::testing::PixelAt(tip, ui::Point{x, y}) == ui::Color{87, 87, 87};
    }
  }
  EXPECT_TRUE(grey_text);
  clock.Advance(4000);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(tip.IsVisible());
  view_.ShowItemTooltip(CentreOf("iqn.x:t"));
  clock.Advance(4999);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(tip.IsVisible()) << "the second row's tip has its own five seconds";
  clock.Advance(1);
  ui::ProcessPendingMessages();
  EXPECT_FALSE(tip.IsVisible());
  // Gone by itself, the tip still comes back at the next move over a row.
  view_.ShowItemTooltip(CentreOf("broken"));
  EXPECT_TRUE(tip.IsVisible());
}

TEST_F(TreeViewTest, KeyActionsGoToTheSelectedItem) {
  class Keyed : public SnapinItem {
   public:
    Keyed() : SnapinItem(kServersRoot, {}, {}, {}) {}
    void OnKeyAction(int action) override { actions.push_back(action); }
    std::vector<int> actions;
  };
  Keyed* keyed = new Keyed();
  const SharedPtr<SnapinItem> item(keyed);
  view_.InsertItem(nullptr, SnapinItem::kServersRoot, item);
  view_.SendKeyActionToSelection(SnapinItem::kKeyDelete);
  view_.SelectRoot();
  view_.SendKeyActionToSelection(SnapinItem::kKeyDelete);
  view_.SendKeyActionToSelection(SnapinItem::kKeyEnter);
  EXPECT_EQ(keyed->actions, (std::vector<int>{SnapinItem::kKeyDelete, SnapinItem::kKeyEnter}));
  // Inserting the servers root registers it; there is no clusters container.
  EXPECT_NE(view_.tree_control().FindTopRecord(SnapinItem::kServersRoot), nullptr);
  EXPECT_EQ(view_.tree_control().FindTopRecord(SnapinItem::kClustersRoot), nullptr);
  // Removing a server from a root without servers leaves the root (and its register) alone.
  view_.RemoveServer(HostID("", "127.0.0.1", "3261"), nullptr);
  view_.RemoveDataItem(view_.DataItemOf(view_.tree_control().FindTopRecord(SnapinItem::kServersRoot)));
  view_.SelectRoot();
  EXPECT_EQ(view_.GetSelectedItem().Get(), item.Get());
}

TEST_F(TreeViewTest, ResizingStoresTheWidthAndTheClusterOperationsChangeNothing) {
  Server("127.0.0.1", TargetReply("iqn.x:t"), "");
  view_.OnInitialUpdate();
  ExpandAll();
  Select("iqn.x:t");
  view_.Resize(222, 300);
  EXPECT_EQ(GetConfigurationManager().GetViewOptions().GetTreeWidth(), 222);
  const std::vector<std::string> before = Rows();
  view_.UpdateClusters();
  view_.SelectClustersContainer();
  EXPECT_EQ(SelectedCaption(), "Clusters") << "the folder is always there to be selected";
  Select("iqn.x:t");
  view_.SelectClusterDevice({}, HostID(), "imagefile1");
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(SelectedCaption(), "iqn.x:t");
}

TEST_F(TreeViewTest, LocalizeTranslatesTheRowsAgain) {
  Server("127.0.0.1", TargetReply("iqn.x:t"), DeviceReply("idle", "iqn.x:t", 1));
  view_.OnInitialUpdate();
  ExpandAll();
  // Texts of another language, as a record holds them before the switch.
  Row("Lumivane Servers")->SetTexts("Serveurs", "", -1);
  Row("idle")->SetTexts("idle", "Inactif", -1);
  view_.Localize();
  ASSERT_NE(Row("Lumivane Servers"), nullptr);
  EXPECT_EQ(Row("idle")->status_text(), "Non-active");
  EXPECT_NE(Row("idle")->GetItem(0)->markup.find(">idle (Non-active)</TextBlock>"), std::string::npos);
}

}  // namespace
