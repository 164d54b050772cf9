// The server row's creation commands in the main window over a real node: each entry of the
// server's menu runs its wizard (answered by script, doing on the node what the real pages do),
// the new target joins the server's target group and its row is selected; the toolbar's
// advanced Add Device runs the server row's own; a stopped node gets no control-device wizard.
// And the tree's hand-over: a double click logs a disconnected server in and toggles any other
// row, and a selection hands the pages a target as its own target item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/main_commands.h"
#include "console/shell/navigation_tree_seat.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/tree/snapin_host.h"
#include "control_client/facade/facade_commands.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/command_update.h"
#include "platform/ui/window/messages.h"

namespace {

using device_wizards_testing::ScriptedDeviceWizards;
using device_wizards_testing::WizardRun;

constexpr char kNewTargetPrefix[] = "iqn.2026-12.local.lumivane:";

class ServerItemCommands : public MainWindowWithDeviceWizards<ScriptedDeviceWizards> {
 protected:
  // Chooses `command` from the server row's menu.
  void ChooseFromServerMenu(unsigned command, ui::testing::ModalScript& script) {
    Select(host_.GetValueText(), SnapinItem::kServer);
    script.AnswerMenu(static_cast<int>(command));
    Tree().OnContextMenu({-1, -1}, FindRow(host_.GetValueText(), SnapinItem::kServer));
  }
  // A wizard run that makes target `target` on the node, with image-file device `device` on it
  // when one is named, and ends with OK, naming them as the real wizards do.
  WizardRun MakesOnTheNode(const std::string& target, const std::string& device) {
    WizardRun run;
    if (device.empty()) {
      run.parameters["TargetName"] = target;
    } else {
      run.parameters["DeviceName"] = device;
    }
    run.onServer = [this, target, device] {
      CLVResponse response;
      ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, "", 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
      if (device.empty()) return;
      ASSERT_TRUE(console_testing::AddImageFileDevice(host_, device, "C:\\" + device + ".img", 1));
      ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, target, device, 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    };
    return run;
  }
  std::string SelectedTargetName() {
    const SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
    if (selected.Get() == nullptr || selected->GetKind() != SnapinItem::kTarget || selected->GetTarget().Get() == nullptr) {
      return "(no target selected)";
    }
    return selected->GetTarget()->GetName();
  }
  bool InGeneralTargetGroup(const std::string& target) {
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    const std::string key = host_.GetValueText();
    return groups.IsTargetInGroup(key, groups.GetTargetGroup(key, ConnectionsGroupsManager::GetGeneralTargetGroupName()),
                                  target);
  }

};

TEST_F(ServerItemCommands, EachCreationEntryRunsItsWizardThenFilesAndSelectsTheNewTarget) {
  struct Case {
    unsigned command;
    const char* wizard;
    const char* target;
    const char* device;  // empty: the wizard makes a target without devices
  };
  const Case cases[] = {
      {SnapinHost::kAddEmptyTargetCommand, "AddEmptyTarget", "empty", ""},
      {SnapinHost::kAddControlDeviceCommand, "AddControlDevice", "control", ""},
      {SnapinHost::kQuickAddDeviceCommand, "FastAddDevice", "quick", "quickdisk"},
      {SnapinHost::kAddDeviceCommand, "AddDevice", "full", "fulldisk"},
  };
  for (const Case& c : cases) {
    const std::string target = kNewTargetPrefix + std::string(c.target);
    wizards_.made.clear();
    wizards_.runs.push_back(MakesOnTheNode(target, c.device));
    ui::testing::ModalScript script;
    ChooseFromServerMenu(c.command, script);
    ASSERT_EQ(wizards_.made, std::vector<std::string>{c.wizard}) << c.command;
    EXPECT_EQ(SelectedTargetName(), target) << c.command;
    EXPECT_TRUE(InGeneralTargetGroup(target)) << c.command;
    EXPECT_NE(FindRow(target, SnapinItem::kTarget), nullptr) << c.command;
    EXPECT_TRUE(script.task_dialogs_shown().empty()) << c.command << ": " << script.task_dialogs_shown()[0].content;
  }
}

// A new device's target that a target group already lists (a group with a hostile name) stays in
// that group: the target's row is selected below the group's row, whose caption is the name as
// it stands.
TEST_F(ServerItemCommands, ANewDevicesTargetListedByAGroupIsSelectedInThatGroup) {
  const std::string group = "Lab <b>&amp;</b> 'q\" %s";
  const std::string target = std::string(kNewTargetPrefix) + "grouped";
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = host_.GetValueText();
  ASSERT_TRUE(groups.AddTargetGroup(key, group, ""));
  ASSERT_TRUE(groups.AddTargetToGroup(key, groups.GetTargetGroup(key, group), target));
  wizards_.runs.push_back(MakesOnTheNode(target, "groupeddisk"));
  ui::testing::ModalScript script;
  ChooseFromServerMenu(SnapinHost::kAddDeviceCommand, script);
  EXPECT_EQ(SelectedTargetName(), target);
  EXPECT_EQ(groups.FindGroupOfTarget(key, target).Get(), groups.GetTargetGroup(key, group).Get());
  EXPECT_FALSE(InGeneralTargetGroup(target));
  LVConsoleTreeCtrlRecord* row = FindRow(target, SnapinItem::kTarget);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->parent(), nullptr);
  EXPECT_EQ(static_cast<LVConsoleTreeCtrlRecord*>(row->parent())->caption(), group);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "server_item_new_target")));
}

// A wizard cancelled, and an add-device wizard that made a device on no target, leave the
// selection and the target groups as they were.
TEST_F(ServerItemCommands, ACancelOrADeviceOnNoTargetSelectsNothingNew) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  WizardRun loose;
  loose.parameters["DeviceName"] = "loosedisk";
  loose.onServer = [this] { ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "loosedisk", "C:\\loosedisk.img", 1)); };
  wizards_.runs.push_back(loose);
  wizards_.runs.push_back({ui::id::kCancel, {}, {}, {}, {}});
  wizards_.runs.push_back({ui::id::kCancel, {}, {}, {}, {}});
  for (unsigned command : {SnapinHost::kAddDeviceCommand, SnapinHost::kAddEmptyTargetCommand, SnapinHost::kQuickAddDeviceCommand}) {
    ui::testing::ModalScript script;
    ChooseFromServerMenu(command, script);
    const SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
    ASSERT_NE(selected.Get(), nullptr) << command;
    EXPECT_EQ(selected->GetKind(), SnapinItem::kServer) << command;
  }
  EXPECT_EQ(wizards_.made, (std::vector<std::string>{"AddDevice", "AddEmptyTarget", "FastAddDevice"}));
  EXPECT_NE(connection_->FindDeviceByName("loosedisk").Get(), nullptr) << "the refresh read the new device";
}

// The toolbar's advanced Add Device with a device selected runs the full wizard of the device's
// server row, which then selects the new target.
TEST_F(ServerItemCommands, TheToolbarsAdvancedAddDeviceRunsTheServerRowsOwn) {
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "present", "C:\\present.img", 1));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  const std::string target = std::string(kNewTargetPrefix) + "advanced";
  wizards_.runs.push_back(MakesOnTheNode(target, "advanceddisk"));
  Select("present", SnapinItem::kDevice);
  ui::CommandUpdate rule(shell_command::kToolbarAddDeviceAdvanced);
  ASSERT_TRUE(UpdateMainCommand(rule, {Tree().GetSelectedItem()}));
  EXPECT_TRUE(rule.enabled());
  ui::testing::ModalScript script;
  frame_->WindowProc(ui::msg::kCommand, shell_command::kToolbarAddDeviceAdvanced, 0);
  ui::ProcessPendingMessages();
  EXPECT_EQ(wizards_.made, std::vector<std::string>{"AddDevice"});
  EXPECT_EQ(SelectedTargetName(), target);
  EXPECT_TRUE(InGeneralTargetGroup(target));
}

// A command chosen from a menu shown before the server was lost arrives for a server that is not
// connected: no wizard opens for it.
TEST_F(ServerItemCommands, ACommandArrivingForAServerNoLongerConnectedOpensNoWizard) {
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServersRoot);
  GetConnectionsStorage().SetConnectionState(host_, Connection::kNotConnected, "", "");
  ui::testing::ModalScript script([](const std::string&) {});
  for (unsigned command : {SnapinHost::kAddEmptyTargetCommand, SnapinHost::kAddControlDeviceCommand,
                           SnapinHost::kQuickAddDeviceCommand, SnapinHost::kAddDeviceCommand,
                           SnapinHost::kBarAddDeviceCommand, SnapinHost::kRebootCommand}) {
    EXPECT_FALSE(item->OnCommand(command)) << command;
  }
  EXPECT_TRUE(wizards_.made.empty()) << wizards_.made.front();
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

// A node that went away: the control-device wizard does not open, the lost connection is told.
TEST_F(ServerItemCommands, AStoppedNodeGetsNoControlDeviceWizardButTheLostConnection) {
  const HostID server = host_;
  node_.reset();
  ui::testing::ModalScript script([](const std::string&) {});
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  EXPECT_EQ(controller_.RunAddControlDeviceWizard(server, {}), "");
  EXPECT_TRUE(wizards_.made.empty()) << wizards_.made.front();
  ASSERT_FALSE(script.task_dialogs_shown().empty());
  EXPECT_NE(script.task_dialogs_shown().front().content.find(server.GetValueText()), std::string::npos)
      << script.task_dialogs_shown().front().content;
  EXPECT_NE(connection_->GetState(), Connection::kConnected);
}

// The node goes away while a wizard runs: each creation command ends with the lost connection
// told, selects no target and leaves the window working.
TEST_F(ServerItemCommands, ANodeLostWhileTheWizardRunsIsToldAndSelectsNothing) {
  WizardRun lost;
  lost.parameters["DeviceName"] = "lostdisk";
  lost.parameters["TargetName"] = std::string(kNewTargetPrefix) + "lost";
  lost.onServer = [this] { node_.reset(); };
  wizards_.runs.push_back(lost);
  ui::testing::ModalScript script([](const std::string&) {});
  for (int i = 0; i < 4; ++i) script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  ChooseFromServerMenu(SnapinHost::kAddDeviceCommand, script);
  EXPECT_EQ(wizards_.made, std::vector<std::string>{"AddDevice"});
  EXPECT_NE(connection_->GetState(), Connection::kConnected);
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u) << "the loss told once";
  EXPECT_EQ(SelectedTargetName(), "(no target selected)");
  EXPECT_TRUE(frame_->IsCreated());
}

// The clustered-storage wizard as far as the server row's command reaches it: which cluster
// and node it was given, and that it ran.
class RecordedStorageWizard : public ICreateClusteredStorageWizard {
 public:
  explicit RecordedStorageWizard(std::vector<std::string>& runs) : runs_(runs) {}
  void SetCluster(const SharedPtr<Cluster>& cluster) override { cluster_ = cluster; }
  void SetConnection(const SharedPtr<Connection>& connection) override { connection_ = connection; }
  int DoModal() override {
    runs_.push_back((cluster_.Get() != nullptr ? cluster_->GetName() : "(no cluster)") + " from " +
                    (connection_.Get() != nullptr ? connection_->GetHostID().GetValueText() : "(no node)"));
    return ui::id::kCancel;
  }
  bool GetCreatedTarget(int, SharedPtr<Connection>*, std::string*) const override { return false; }

 private:
  std::vector<std::string>& runs_;
  SharedPtr<Cluster> cluster_;
  SharedPtr<Connection> connection_;
};

class RecordedStorageWizards : public IClusterWizards {
 public:
  std::unique_ptr<IAddServerToClusterWizard> MakeAddServerToClusterWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusterWizard> MakeCreateClusterWizard() override { return nullptr; }
  std::unique_ptr<ICreateClusteredStorageWizard> MakeCreateClusteredStorageWizard() override {
    return std::make_unique<RecordedStorageWizard>(runs);
  }
  std::vector<std::string> runs;
};

// A cluster node's row runs the clustered-storage wizard for its cluster, from itself; a row
// whose cluster is gone runs nothing.
TEST_F(ServerItemCommands, ANodesAddClusteredStorageRunsTheWizardForItsCluster) {
  RecordedStorageWizards clusterWizards;
  controller_.SetClusterWizards(&clusterWizards);
  SharedPtr<Cluster> cluster(new Cluster("storage <cluster> & co"));
  cluster->AddNode(connection_);
  const SharedPtr<SnapinItem> node = GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kClusterServersList, cluster);
  EXPECT_FALSE(node->OnCommand(SnapinHost::kAddClusteredStorageCommand));
  GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kClusterServersList)->OnCommand(
      SnapinHost::kAddClusteredStorageCommand);
  controller_.SetClusterWizards(nullptr);
  EXPECT_EQ(clusterWizards.runs, std::vector<std::string>{"storage <cluster> & co from " + host_.GetValueText()});
}

// The tree hands its double clicks and selections on as the controller and the pages expect.
class TreeHandOver : public ServerItemCommands {
 protected:
  int VisibleRows() { return Tree().tree_control().GetRowCount(); }
};

TEST_F(TreeHandOver, ADoubleClickLogsADisconnectedServerInAndTogglesAConnectedOne) {
  CLVResponse response;
  const std::string target = std::string(kNewTargetPrefix) + "child";
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, "", 0), 0);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  const std::string server = host_.GetValueText();

  controller_.DisconnectHost(host_);
  ASSERT_EQ(connection_->GetState(), Connection::kNotConnected);
  connection_->SetLastLogin("root", storage_service::testing::ReadControlPassword(data_.path()));
  Select(server, SnapinItem::kServer);
  // The rows are rebuilt between the selection and the click, as a refresh does.
  controller_.UpdateHostInTree(host_);
  ui::testing::ModalScript script([](const std::string&) {});
  EXPECT_TRUE(Tree().OnTreeDoubleClick(RowCentre(server, SnapinItem::kServer)));
  ui::ProcessPendingMessages();
  EXPECT_EQ(connection_->GetState(), Connection::kConnected) << "the double click logged in";
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_));

  // Connected, the row only expands and collapses.
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  Tree().tree_control().ExpandAll(true);
  Select(server, SnapinItem::kServer);
  const int expanded = VisibleRows();
  EXPECT_TRUE(Tree().OnTreeDoubleClick(RowCentre(server, SnapinItem::kServer)));
  EXPECT_LT(VisibleRows(), expanded) << "collapsed";
  EXPECT_TRUE(Tree().OnTreeDoubleClick(RowCentre(server, SnapinItem::kServer)));
  EXPECT_EQ(VisibleRows(), expanded) << "expanded again";
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);
}

TEST_F(TreeHandOver, ASelectedTargetIsItsOwnTargetItemAndAListOrGroupHandsNone) {
  CLVResponse response;
  const std::string target = std::string(kNewTargetPrefix) + "handed";
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, "", false, "", 0), 0);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  ASSERT_TRUE(groups.AddTargetGroup(host_.GetValueText(), "handed group", ""));
  controller_.UpdateHostInTree(host_);

  Select(target, SnapinItem::kTarget);
  const SharedPtr<SnapinItem> targetItem = Tree().GetSelectedItem();
  ASSERT_NE(targetItem.Get(), nullptr);
  EXPECT_EQ(TargetItemOfSelection(targetItem).Get(), targetItem.Get());
  Select("handed group", SnapinItem::kTargetGroup);
  EXPECT_EQ(TargetItemOfSelection(Tree().GetSelectedItem()).Get(), nullptr);
  Select(host_.GetValueText(), SnapinItem::kServer);
  EXPECT_EQ(TargetItemOfSelection(Tree().GetSelectedItem()).Get(), nullptr);
  EXPECT_EQ(TargetItemOfSelection({}).Get(), nullptr);
  // A targets list hands none even where its option 0 would say otherwise.
  const SharedPtr<SnapinItem> list = GetSnapinsStorage().CreateTargetsItem(connection_);
  ASSERT_NE(list.Get(), nullptr);
  EXPECT_EQ(TargetItemOfSelection(list).Get(), nullptr);
}

}  // namespace
