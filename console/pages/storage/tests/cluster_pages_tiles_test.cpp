// The storage tiles in a real window over a clustered storage's nodes: the control's width and
// its arrows for two, three and no nodes against the parent's width, the selection that a
// click, the arrows and a rebuild keep (and that a click or an arrow brings whole into view,
// also where the parent cuts the row off), the borders while the pointer is over a tile, and
// a task icon's id reaching the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/server_authentication.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/storage_tile_ctrl.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/mouse.h"

namespace {

using controls_testing::HostWindow;

class PageRecorder : public IClusteredStoragePartnersPageController {
 public:
  void OnSelectedNodeChanged() override { ++changes; }
  void OnNodeLinkClicked(int tag) override { tags.push_back(tag); }
  int changes = 0;
  std::vector<int> tags;
};

SharedPtr<StorageNodeDescriptor> Node(const std::string& address, int authentication, const std::string& target) {
  SharedPtr<ServerAuthentication> login(new ServerAuthentication());
  login->Set(authentication, false, false, "", "", "", "");
  const SharedPtr<Connection> connection(new Connection(HostID("", address, "3261"), login, "root", {}, false));
  const SharedPtr<Target> copy(new Target());
  copy->SetFields(target, "", true, "ha1", "", "", "");
  SharedPtr<Device> device(new Device());
  device->SetParameter(GetDeviceParameterName(DeviceParameter::kDeviceName), "ha1");
  return SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(connection, copy, device));
}

SharedPtr<SnapinItem> StorageItem(int nodes) {
  SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
  for (int i = 0; i < nodes; ++i) {
    storage->AddNode(Node("10.0.0." + std::to_string(i + 1), i % 4, "iqn.2026-01:node" + std::to_string(i + 1)));
  }
  return GetSnapinsStorage().CreateClusterDeviceItem(SharedPtr<Cluster>(new Cluster("pair")), storage);
}

class ClusterPagesTiles : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    host_.Show(true);
  }
  // The control in a parent of `width` over a storage of `nodes` nodes, rebuilt once.
  void Build(int width, int nodes) {
    host_.Resize(width, 600);
    ASSERT_TRUE(tiles_.Create(ui::Rect::FromSize(0, 0, 10, 10), &host_, 4092));
    tiles_.SetController(&page_);
    tiles_.SetItem(StorageItem(nodes));
    tiles_.Rebuild();
    ui::ProcessPendingMessages();
  }
  int SelectedIndex() {
    for (size_t k = 0; k < tiles_.visibleTiles().size(); ++k) {
      if (tiles_.visibleTiles()[k]->selected()) return static_cast<int>(k);
    }
    return -1;
  }

  HostWindow host_{1400, 600};
  StorageTileCtrl tiles_;
  PageRecorder page_;
};

TEST_F(ClusterPagesTiles, TheControlIsAsWideAsItsNodesFitOrTwoTilesWithArrows) {
  struct Case {
    int parent;
    int nodes;
    int width;
    int height;
    bool arrows;
  };
  // The tile is 364 pixels wide; 20 between tiles; 98 for the arrows' margins.
  const Case cases[] = {
      {1230, 3, 826, -1, true}, {1000, 3, 826, -1, true}, {1231, 3, 1230, -1, false},
      {400, 2, 826, -1, false}, {1400, 2, 846, -1, false}, {1400, 0, 78, 20, false},
      {60, 0, 98, 20, false},   {1400, 7, 826, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parent << " wide, " << c.nodes << " nodes");
    StorageTileCtrl tiles;
    host_.Resize(c.parent, 600);
    ASSERT_TRUE(tiles.Create(ui::Rect::FromSize(0, 0, 10, 10), &host_, 4092));
    tiles.SetItem(StorageItem(c.nodes));
    tiles.Rebuild();
    EXPECT_EQ(tiles.GetClientSize().width, c.width);
    if (c.height >= 0) { EXPECT_EQ(tiles.GetClientSize().height, c.height); }
    EXPECT_EQ(tiles.backButton().IsVisible(), c.arrows);
    EXPECT_EQ(tiles.forwardButton().IsVisible(), c.arrows);
    EXPECT_EQ(tiles.visibleTiles().size(), static_cast<size_t>(std::min(c.nodes, 5)));
    for (StorageTileItem* tile : tiles.visibleTiles()) EXPECT_EQ(tile->GetClientSize().width, 364);
  }
}

TEST_F(ClusterPagesTiles, TheArrowsMoveTheSelectionOneTileAndKeepItInSight) {
  Build(1000, 3);
  ASSERT_EQ(SelectedIndex(), 0);
  EXPECT_TRUE(tiles_.GetSelectedNode()->IsSameNode(tiles_.tile(0).GetNode()));
  tiles_.OnPrevious();
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(page_.changes, 0);
  const int controlWidth = tiles_.GetClientSize().width;
  for (int expected : {1, 2, 2}) {
    tiles_.Send(ui::msg::kCommand, StorageTileCtrl::kForwardButtonId);
    EXPECT_EQ(SelectedIndex(), expected);
    StorageTileItem& selected = tiles_.tile(expected);
    EXPECT_TRUE(selected.IsVisible());
    EXPECT_GE(selected.GetRect().left, 0);
    EXPECT_LE(selected.GetRect().right, controlWidth);
  }
  EXPECT_EQ(page_.changes, 2);
  EXPECT_FALSE(tiles_.forwardButton().IsEnabled());
  EXPECT_TRUE(tiles_.backButton().IsEnabled());
  // A rebuild over the nodes read again keeps the node, not the object.
  tiles_.SetItem(StorageItem(3));
  tiles_.Rebuild();
  EXPECT_EQ(SelectedIndex(), 2);
  // A node no longer present gives way to the first.
  tiles_.SetItem(StorageItem(2));
  tiles_.Rebuild();
  EXPECT_EQ(SelectedIndex(), 0);
  EXPECT_EQ(tiles_.GetSelectedNode()->GetConnection()->GetHostID().GetIPAddressText(), "10.0.0.1");
}

TEST_F(ClusterPagesTiles, AClickOrAnArrowBringsTheSelectedTileWholeIntoView) {
  // Steps: a digit clicks that tile where it can be seen, '<' and '>' press the arrows.
  struct Case {
    int parent;
    int nodes;
    const char* steps;
    const char* selected;  // the selected tile after each step
  };
  const Case cases[] = {
      {600, 3, "12<<>", "12101"},  // the parent cuts off the second tile between the arrows
      {1000, 3, "1>1", "121"},     // the pair fits: a click in it moves nothing
      {600, 2, "101", "101"},      // two nodes never get arrows: the row itself slides
      {1400, 3, "210", "210"},     // everything fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parent << " wide, " << c.nodes << " nodes, " << c.steps);
    StorageTileCtrl tiles;
    host_.Resize(c.parent, 600);
    ASSERT_TRUE(tiles.Create(ui::Rect::FromSize(0, 0, 10, 10), &host_, 4092));
    tiles.SetItem(StorageItem(c.nodes));
    tiles.Rebuild();
    const int view = std::min(host_.GetClientSize().width, tiles.GetClientSize().width);
    for (size_t i = 0; c.steps[i] != '\0'; ++i) {
      const char step = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i << " '" << step << "'");
      if (step == '<' || step == '>') {
        tiles.Send(ui::msg::kCommand, step == '<' ? StorageTileCtrl::kBackButtonId : StorageTileCtrl::kForwardButtonId);
      } else {
        StorageTileItem& target = tiles.tile(step - '0');
        ASSERT_TRUE(target.IsVisible());
        const ui::Rect place = target.GetRect();
        const int seenLeft = std::max(place.left, 0);
        const int seenRight = std::min(place.right, view);
        ASSERT_LT(seenLeft, seenRight);
        const ui::Rect before = place;
        ui::testing::Click(target, {(seenLeft + seenRight) / 2 - place.left, 5});
        // A tile that was whole in view stays under the pointer.
        if (before.left >= 0 && before.right <= view) { EXPECT_EQ(target.GetRect().left, before.left); }
      }
      const int expected = c.selected[i] - '0';
      ASSERT_TRUE(tiles.tile(expected).selected());
      const ui::Rect place = tiles.tile(expected).GetRect();
      EXPECT_TRUE(tiles.tile(expected).IsVisible());
      EXPECT_GE(place.left, 0);
      EXPECT_LE(place.right, view);
    }
  }
}

TEST_F(ClusterPagesTiles, ClicksSelectTilesAndTheIconsReportTheirTasks) {
  Build(1400, 3);
  StorageTileItem& second = tiles_.tile(1);
  ui::testing::MouseMove(second, {5, 5});
  EXPECT_TRUE(second.hovered());
  EXPECT_NE(second.GetMarkupText().find("BorderBrush='#6B6D6B'"), std::string::npos);
  ui::testing::MouseLeave(second);
  EXPECT_FALSE(second.hovered());
  EXPECT_EQ(second.GetMarkupText().find("6B6D6B"), std::string::npos);

  // A press on the network icon of an unselected tile selects it first, then reports the task.
  ui::markup::Element* network = pane_testing::ByTag(second.GetMarkupElement(), "Image", "33056");
  ASSERT_NE(network, nullptr);
  ui::testing::Click(second, pane_testing::CentreOf(*network));
  EXPECT_EQ(SelectedIndex(), 1);
  EXPECT_EQ(page_.changes, 1);
  EXPECT_EQ(page_.tags, std::vector<int>{33056});
  EXPECT_NE(second.GetMarkupText().find("Background='#C0DDFC'"), std::string::npos);
  EXPECT_NE(tiles_.tile(0).GetMarkupText().find("Background='#FFFFFF'"), std::string::npos);
  // A press on the selected tile changes nothing.
  ui::testing::Click(second, {3, 3});
  EXPECT_EQ(page_.changes, 1);
}

TEST_F(ClusterPagesTiles, ATileShowsItsServersAddressPortAndLoginAndNothingWithoutANode) {
  struct Case {
    int authentication;
    const char* mode;
  };
  const Case cases[] = {{0, "Anonymous"}, {1, "Basic"}, {2, "CHAP"}, {3, "CHAP ( Mutual CHAP )"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StorageTileItem tile;
    tile.SetNode(Node("10.0.0.9", c.authentication, "t"));
    const std::string markup = tile.BuildMarkup();
    EXPECT_NE(markup.find("Text='10.0.0.9:3261'"), std::string::npos);
    EXPECT_NE(markup.find(std::string("Text='") + c.mode + "'"), std::string::npos);
  }
  SharedPtr<StorageNodeDescriptor> odd = Node("10.0.0.9", 1, "t");
  StorageTileItem tile;
  EXPECT_EQ(tile.BuildMarkup(), "");
  tile.SetNode(odd);
  ASSERT_TRUE(tile.Create(&host_, 1, ui::Rect::FromSize(0, 0, 400, 300)));
  tile.Render(true);
  EXPECT_NE(tile.GetMarkupElement(), nullptr);
  EXPECT_TRUE(tile.selected());
  tile.SetNode({});
  tile.Render(true);
  EXPECT_FALSE(tile.selected());
  EXPECT_EQ(tile.GetMarkupText(), "");
}

}  // namespace
