// The devices and targets below a real server in the main window: the server's children in
// their order, a target's devices, and a detach and a removal chosen from a device's menu that
// change what the node reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_item.h"
#include "console/tree/snapins_storage.h"
#include "control_client/facade/facade_commands.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

constexpr char kGrouped[] = "iqn.2026-12.local.lumivane:grouped";
constexpr char kGeneral[] = "iqn.2026-12.local.lumivane:general";

class DevicesAndTargetsTree : public MainWindowOverNode {
 protected:
  void SetUp() override {
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "imagefile2", "C:\\imagefile2.img", 1));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "imagefile3", "C:\\imagefile3.img", 1));
    CLVResponse response;
    for (const char* target : {kGrouped, kGeneral}) {
      ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, "", 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    }
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kGeneral, "imagefile2", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    // Target group A of the console holds the first target; the rest stay in the general group.
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    const std::string key = host_.GetValueText();
    const SharedPtr<Group> general = groups.GetTargetGroup(key, "");
    for (const SharedPtr<Target>& target : *connection_->GetTargets()) groups.IsTargetInGroup(key, general, target->GetName());
    ASSERT_TRUE(groups.AddTargetGroup(key, "A", ""));
    ASSERT_TRUE(groups.MoveTargetToGroup(key, groups.GetTargetGroup(key, "A"), kGrouped));
    controller_.UpdateHostInTree(host_);
    Tree().tree_control().ExpandAll(true);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    MainWindowOverNode::TearDown();
  }
  // The server's children as "kind name".
  std::vector<std::string> ServerChildren() {
    std::vector<SharedPtr<SnapinItem>> children;
    GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServersRoot)->GetChildren(children, 1);
    std::vector<std::string> shown;
    for (const SharedPtr<SnapinItem>& child : children) {
      shown.push_back(std::to_string(child->GetKind()) + " " + child->GetDisplayName());
    }
    return shown;
  }
  SharedPtr<SnapinItem> DeviceItem(const char* name) {
    return GetSnapinsStorage().CreateDeviceItem(connection_, connection_->FindDevice(name));
  }
  bool HasRow(const std::string& caption) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption() == caption) return true;
    }
    return false;
  }
};

TEST_F(DevicesAndTargetsTree, TheServersChildrenATargetsDevicesAndTheDeviceMenusCommands) {
  const std::vector<std::string> children = ServerChildren();
  ASSERT_GE(children.size(), 3u);
  EXPECT_EQ(children.front(), "3200 A");
  EXPECT_EQ(children.back(), "1900 imagefile3");
  // The general group's targets in between, the node's own among them.
  for (std::size_t i = 1; i + 1 < children.size(); ++i) EXPECT_EQ(children[i].substr(0, 5), "2600 ") << children[i];
  EXPECT_NE(std::find(children.begin(), children.end(), std::string("2600 ") + kGeneral), children.end());

  std::vector<SharedPtr<SnapinItem>> devices;
  GetSnapinsStorage().CreateTargetItem(connection_, connection_->FindTarget(kGeneral))->GetChildren(devices, 1);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]->GetDisplayName(), "imagefile2");
  EXPECT_TRUE(HasRow("imagefile2"));
  Select(kGeneral, SnapinItem::kTarget);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("tree", "devices_targets")));

  // Detach, from the entry the device's menu offers: the node no longer maps the device.
  ui::testing::ModalScript script;
  ui::Menu menu;
  ASSERT_TRUE(DeviceItem("imagefile2")->FillContextMenu(menu, 0));
  const std::vector<int> entries = menu.GetSubMenu(0)->CommandIds();
  ASSERT_NE(std::find(entries.begin(), entries.end(), static_cast<int>(SnapinDevice::kDetachCommand)), entries.end());
  EXPECT_TRUE(DeviceItem("imagefile2")->OnCommand(SnapinDevice::kDetachCommand));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDevice("imagefile2")->GetTargetName(), "");
  EXPECT_EQ(connection_->FindTarget(kGeneral)->GetDevices()->size(), 0u);

  // Removal: the node forgets the device and its row goes.
  EXPECT_TRUE(DeviceItem("imagefile3")->OnCommand(SnapinDevice::kRemoveCommand));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDevice("imagefile3").Get(), nullptr);
  controller_.UpdateHostInTree(host_);
  EXPECT_FALSE(HasRow("imagefile3"));
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

}  // namespace
