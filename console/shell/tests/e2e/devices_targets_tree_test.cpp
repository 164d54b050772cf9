// The devices and targets below a real server in the main window: the server's children in
// their order, a target's devices, and a detach, an attach and a removal chosen from a device's
// menu that change what the node reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/pages/controls/markup_list_ctrl.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_target.h"
#include "console/wizards/coded/target/console_device_wizards.h"
#include "console/wizards/coded/target/wizard_attach_device.h"
#include "console/wizards/coded/target/wizard_page_attach_device_specific.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "control_client/facade/facade_commands.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

constexpr char kGrouped[] = "iqn.2026-12.local.lumivane:grouped";
constexpr char kGeneral[] = "iqn.2026-12.local.lumivane:general";
constexpr char kMade[] = "iqn.2026-12.local.lumivane:made";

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
  // The tree's row of `caption` and `kind`; null when there is none.
  LVConsoleTreeCtrlRecord* Row(const std::string& caption, int kind) { return FindRow(caption, kind); }
  // Answers the attach wizard as a user would: an existing target, `target`, Next, Finish.
  // False, with the wizard still open, when a page did not come.
  static bool AttachTo(WizardAttachDevice& wizard, const std::string& target, ui::testing::ModalScript& script) {
    const auto next = [&wizard](int index) {
      wizard.PressButton(ui::psbtn::kNext);
      return ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == index; });
    };
    wizard.first_page().choices().SetSelectedIndex(0);
    if (!next(1)) return false;
    CMarkupListCtrl& targets = wizard.first_page().existing_target_page().list();
    int chosen = -1;
    for (int i = 0; i < targets.GetCount(); ++i) {
      if (targets.GetItem(i)->GetTag() == target) chosen = i;
    }
    if (chosen < 0) return false;
    targets.SetCurSel(chosen);
    script.AnswerDialog([](ui::Dialog&) {});  // the wait dialog ends by itself
    // The finish page offers Finish once it has listed the devices.
    if (!next(2) || !ui::testing::PumpUntil([&] { return wizard.wizard_buttons() == ui::pswizb::kFinish; })) {
      return false;
    }
    wizard.PressButton(ui::psbtn::kFinish);
    return true;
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

// A row whose device another console moved meanwhile: its removal with its target takes the
// device, and leaves the target the row still names, which the server refused to take the device
// off and which now holds another device; the refusal names that target.
TEST_F(DevicesAndTargetsTree, ARemovalWithTheTargetOfADeviceMovedMeanwhileLeavesTheTargetItNoLongerIsOn) {
  const SharedPtr<SnapinItem> row = DeviceItem("imagefile2");
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::RemoveDeviceFromTarget(host_, &response, kGeneral, "imagefile2", 0), 0);
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kGeneral, "imagefile3", 0), 0);
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kGrouped, "imagefile2", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  ui::testing::ModalScript script;
  EXPECT_TRUE(row->OnCommand(SnapinDevice::kRemoveWithTargetCommand));
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // The target has no alias: the refusal names it by its name.
  EXPECT_EQ(script.task_dialogs_shown()[0].content, std::string("Device imagefile2 cannot be detached from Target ") + kGeneral);
  EXPECT_NE(script.task_dialogs_shown()[0].expanded_information.find("is not on the target"), std::string::npos)
      << script.task_dialogs_shown()[0].expanded_information;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDevice("imagefile2").Get(), nullptr);
  ASSERT_NE(connection_->FindTarget(kGeneral).Get(), nullptr);
  EXPECT_EQ(connection_->FindDevice("imagefile3")->GetTargetName(), kGeneral);
  EXPECT_NE(connection_->FindTarget(kGrouped).Get(), nullptr);
}

// Attach, chosen from the device's menu in the tree: the wizard puts the device on the target
// the user picks, the node maps it there, and the tree shows it below that target.
TEST_F(DevicesAndTargetsTree, AttachChosenFromTheDevicesMenuMapsTheDeviceOnTheChosenTarget) {
  ConsoleDeviceWizards wizards;
  controller_.SetDeviceWizards(&wizards);
  LVConsoleTreeCtrlRecord* row = Row("imagefile3", SnapinItem::kDevice);
  ASSERT_NE(row, nullptr);
  Select("imagefile3", SnapinItem::kDevice);
  ui::testing::ModalScript script;
  script.AnswerMenu(SnapinDevice::kAttachCommand);
  bool attached = false;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto* wizard = dynamic_cast<WizardAttachDevice*>(&dialog);
    attached = wizard != nullptr && AttachTo(*wizard, kGeneral, script);
    // A page that did not go as planned must not leave the wizard open.
    if (!attached && wizard != nullptr) wizard->PressButton(ui::psbtn::kCancel);
    if (wizard == nullptr) dialog.EndDialog(ui::id::kCancel);
  });
  Tree().OnContextMenu({-1, -1}, row);
  controller_.SetDeviceWizards(nullptr);
  ASSERT_TRUE(attached);
  ASSERT_EQ(script.menus_shown().size(), 1u);

  // Read back from the node: the device is on the target, beside the one it had.
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDevice("imagefile3")->GetTargetName(), kGeneral);
  std::vector<std::string> onTarget;
  for (const SharedPtr<Device>& device : *connection_->FindTarget(kGeneral)->GetDevices()) {
    onTarget.push_back(device->GetDeviceName());
  }
  EXPECT_EQ(onTarget, (std::vector<std::string>{"imagefile2", "imagefile3"}));
  controller_.UpdateHostInTree(host_);
  LVConsoleTreeCtrlRecord* moved = Row("imagefile3", SnapinItem::kDevice);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->parent(), nullptr);
  EXPECT_EQ(static_cast<LVConsoleTreeCtrlRecord*>(moved->parent())->caption(), kGeneral) << "listed below its target";
  Select("imagefile3", SnapinItem::kDevice);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("tree", "attached_from_menu")));
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

// A new device chosen from a target's menu goes to that target: the add-device wizard is
// started without its target pages and with the target's facts.
TEST_F(DevicesAndTargetsTree, ANewDeviceFromTheTargetsMenuStartsTheWizardForThatTarget) {
  device_wizards_testing::ScriptedDeviceWizards wizards;
  wizards.runs.push_back({ui::id::kCancel, {}, {}, {}, {}});
  controller_.SetDeviceWizards(&wizards);
  Select(kGeneral, SnapinItem::kTarget);
  ui::testing::ModalScript script;
  script.AnswerMenu(SnapinTarget::kAddNewDeviceCommand);
  Tree().OnContextMenu({-1, -1}, Row(kGeneral, SnapinItem::kTarget));
  controller_.SetDeviceWizards(nullptr);
  ASSERT_EQ(wizards.made, std::vector<std::string>{"AddDevice"});
  const WizardAddDeviceSettings& settings = *wizards.settingsGiven.front();
  EXPECT_EQ(settings.hiddenPages, std::vector<std::string>{"WZ_PAGE_TARGET_PARAMETERS"});
  EXPECT_FALSE(settings.showSelectTargetPage);
  EXPECT_FALSE(settings.showTargetNamePage);
  EXPECT_EQ(settings.GetParameter("existTargetName"), kGeneral);
  EXPECT_EQ(settings.GetParameter("paramTargetID"), connection_->FindTarget(kGeneral)->GetTargetId());
  EXPECT_EQ(settings.GetParameter("clustered"), "No");
  EXPECT_EQ(settings.GetParameter("targetMethod"), "2");
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

// A target made from a target group's menu joins that group: the tree lists it below the group.
TEST_F(DevicesAndTargetsTree, ATargetAddedFromAGroupsMenuJoinsTheGroup) {
  device_wizards_testing::ScriptedDeviceWizards wizards;
  device_wizards_testing::WizardRun run;
  run.parameters["TargetName"] = kMade;
  run.onServer = [this] {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kMade, "", false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  };
  wizards.runs.push_back(run);
  controller_.SetDeviceWizards(&wizards);
  Select("A", SnapinItem::kTargetGroup);
  ui::testing::ModalScript script;
  script.AnswerMenu(SnapinTarget::kAddEmptyTargetCommand);
  Tree().OnContextMenu({-1, -1}, Row("A", SnapinItem::kTargetGroup));
  controller_.SetDeviceWizards(nullptr);
  ASSERT_EQ(wizards.made, std::vector<std::string>{"AddEmptyTarget"});
  LVConsoleTreeCtrlRecord* made = Row(kMade, SnapinItem::kTarget);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->parent(), nullptr);
  EXPECT_EQ(static_cast<LVConsoleTreeCtrlRecord*>(made->parent())->caption(), "A");
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

}  // namespace
