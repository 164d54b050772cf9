// The tree's lookups, selections and rebuilds, and the background refresh's hand-over.

#include <gtest/gtest.h>

#include "console/controller/console_refresh.h"
#include "console/model/group.h"
#include "console/shell/tree/tests/tree_fixture.h"

namespace {

using tree_testing::DeviceReply;
using tree_testing::TargetReply;
using tree_testing::TreeTest;

class TreeLookupTest : public TreeTest {
 protected:
  // Server A in the general group, server B in the group "Lab".
  void TwoServers() {
    a_ = Server("127.0.0.1", TargetReply("iqn.a:1") + TargetReply("iqn.a:2"), DeviceReply("loose", ""));
    b_ = Server("127.0.0.2", TargetReply("iqn.b:1"), "");
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    ASSERT_TRUE(groups.CreateServerGroup("Lab", ""));
    ASSERT_TRUE(groups.MoveConnectionToGroup(groups.GetServerGroups().back(), b_));
    view_.OnInitialUpdate();
    ExpandAll();
  }
  SharedPtr<Connection> a_;
  SharedPtr<Connection> b_;
};

TEST_F(TreeLookupTest, ServersAreFoundInsideTheirGroups) {
  TwoServers();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1 Lab", "2  127.0.0.2 : 3261",
                                              "3 iqn.b:1", "1  127.0.0.1 : 3261", "2 iqn.a:1",
                                              "2 iqn.a:2", "2 loose", "0 Clusters"}));
  ASSERT_NE(view_.GetServerItem(b_->GetHostID()).Get(), nullptr);
  EXPECT_EQ(view_.GetServerItem(b_->GetHostID())->GetKind(), SnapinItem::kServer);
  view_.SelectServer(b_->GetHostID());
  EXPECT_EQ(SelectedCaption(), " 127.0.0.2 : 3261");
  view_.SelectServer(a_->GetHostID());
  EXPECT_EQ(SelectedCaption(), " 127.0.0.1 : 3261");
  EXPECT_TRUE(view_.GetSelectedHostID().IsEqual(a_->GetHostID()));
  // A server nobody knows: nothing found, nothing changed.
  const HostID unknown("", "127.0.0.9", "3261");
  EXPECT_EQ(view_.GetServerItem(unknown).Get(), nullptr);
  view_.SelectServer(unknown);
  view_.UpdateServer(unknown);
  EXPECT_EQ(SelectedCaption(), " 127.0.0.1 : 3261");
  view_.SelectRoot();
  EXPECT_EQ(SelectedCaption(), "Lumivane Servers");
  EXPECT_TRUE(view_.GetSelectedHostID().IsEmpty());
  EXPECT_TRUE(view_.GetSelectedTargetsAndDevices().empty());
}

TEST_F(TreeLookupTest, UpdateServerKeepsScrollExpansionAndSelection) {
  std::string targets;
  for (int i = 0; i < 40; ++i) targets += TargetReply("iqn.x:" + std::to_string(100 + i));
  const SharedPtr<Connection> server = Server("127.0.0.1", targets, "");
  view_.OnInitialUpdate();
  ExpandAll();
  Select("iqn.x:130");
  LVConsoleTreeCtrl& tree = view_.tree_control();
  tree.SetTopRow(20);
  const int top = tree.GetTopRow();
  ASSERT_GT(top, 0);
  std::vector<std::pair<std::string, std::string>> changes;
  view_.SetSelectionChangedHandler([&](const SharedPtr<SnapinItem>& previous, const SharedPtr<SnapinItem>& now) {
    changes.emplace_back(previous.Get() ? previous->GetDisplayName() : "", now.Get() ? now->GetDisplayName() : "");
  });
  // The server drops a target above the selection and gains one.
  targets.clear();
  for (int i = 1; i < 41; ++i) targets += TargetReply("iqn.x:" + std::to_string(100 + i));
  server->SetTargets("<response>" + targets + "</response>");
  view_.UpdateServer(server->GetHostID());
  EXPECT_EQ(SelectedCaption(), "iqn.x:130");
  EXPECT_EQ(tree.GetTopRow(), top);
  EXPECT_EQ(Row("iqn.x:100"), nullptr);
  EXPECT_NE(Row("iqn.x:140"), nullptr);
  // The selection stood: no change was reported.
  EXPECT_TRUE(changes.empty());
  // The selected target goes: the selection moves to its neighbour, and says so.
  targets.clear();
  for (int i = 1; i < 41; ++i) {
    if (i != 30) targets += TargetReply("iqn.x:" + std::to_string(100 + i));
  }
  server->SetTargets("<response>" + targets + "</response>");
  view_.UpdateServer(server->GetHostID());
  EXPECT_EQ(SelectedCaption(), "iqn.x:131");
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), (std::pair<std::string, std::string>{"iqn.x:130", "iqn.x:131"}));
}

TEST_F(TreeLookupTest, RefreshTreeLeavesNoSelectionWhenTheServerIsGone) {
  TwoServers();
  Select("iqn.a:2");
  view_.RefreshTree();
  EXPECT_EQ(SelectedCaption(), "iqn.a:2");
  GetConnectionsGroupsManager().RemoveConnectionFromGroups(a_);
  GetConnectionsStorage().RemoveConnection(a_->GetHostID());
  view_.RefreshTree();
  EXPECT_EQ(view_.GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Row(" 127.0.0.1 : 3261"), nullptr);
}

TEST_F(TreeLookupTest, FindTargetsGroupComparesNamesWithCase) {
  const SharedPtr<Connection> server = Server("127.0.0.1", TargetReply("iqn.a:1") + TargetReply("iqn.a:2"), "");
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = server->GetHostID().GetValueText();
  ASSERT_NE(groups.GetTargetGroup(key, ConnectionsGroupsManager::GetGeneralTargetGroupName()).Get(), nullptr);
  ASSERT_TRUE(groups.AddTargetGroup(key, "Backup", ""));
  const SharedPtr<Group> backup = groups.GetTargetGroup(key, "Backup");
  ASSERT_NE(backup.Get(), nullptr);
  // A target that no group holds yet joins the first group asked about it.
  ASSERT_TRUE(groups.IsTargetInGroup(key, backup, "iqn.a:2"));
  view_.OnInitialUpdate();
  ExpandAll();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1  127.0.0.1 : 3261", "2 Backup",
                                              "3 iqn.a:2", "2 iqn.a:1", "0 Clusters"}));
  const SharedPtr<SnapinItem> found = view_.FindTargetsGroup(server->GetHostID(), backup);
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_EQ(found->GetKind(), SnapinItem::kTargetGroup);
  SharedPtr<Group> otherCase(new Group("backup", ""));
  EXPECT_EQ(view_.FindTargetsGroup(server->GetHostID(), otherCase).Get(), nullptr);
  // The group row shows the shared target-group picture.
  EXPECT_GE(Row("Backup")->image_index(), 0);
  // A target inside the group is selected there, and is the group's current child.
  std::vector<SharedPtr<SnapinItem>> targets;
  found->GetChildren(targets, 1);
  ASSERT_EQ(targets.size(), 1u);
  view_.SelectTargetItem(targets.front(), SharedPtr<SnapinItem>());
  EXPECT_EQ(SelectedCaption(), "iqn.a:2");
  EXPECT_EQ(view_.GetSelectedTargetsAndDevices().size(), 1u);
}

TEST_F(TreeLookupTest, SelectServerItemExpandsTheCollapsedParent) {
  TwoServers();
  view_.tree_control().ExpandAll(false);
  Expand("Lumivane Servers");
  Expand(" 127.0.0.1 : 3261");
  LVConsoleTreeCtrlRecord* server = Row(" 127.0.0.1 : 3261");
  server->SetExpanded(false);
  view_.tree_control().Populate();
  ASSERT_EQ(Row("iqn.a:2"), nullptr);
  std::vector<SharedPtr<SnapinItem>> children;
  view_.GetServerItem(a_->GetHostID())->GetChildren(children, 1);
  view_.SelectServerItem(a_->GetHostID(), children.at(1));
  EXPECT_EQ(SelectedCaption(), "iqn.a:2");
  view_.ClearServerFirstChild(a_->GetHostID());
  view_.RemoveSnapinItem(children.at(2));
  EXPECT_EQ(Row("loose"), nullptr);
  view_.RemoveServer(a_->GetHostID(), nullptr);
  EXPECT_EQ(Row(" 127.0.0.1 : 3261"), nullptr);
  // The server in a group is left for the next refresh.
  EXPECT_NE(view_.GetServerItem(b_->GetHostID()).Get(), nullptr);
}

// The background refresh asks for the selection, then hands over its result; when the user
// selected another row in between, the result is dropped.
TEST_F(TreeLookupTest, ALateRefreshResultIsDropped) {
  TwoServers();
  class Recorded : public SnapinItem {
   public:
    using SnapinItem::SnapinItem;
  };
  Select("loose");
  ConsoleRefreshRequest request;
  ui::Window::Send(view_.GetWindowHandle(), kConsoleRefreshRequestMessage, 0, reinterpret_cast<intptr_t>(&request));
  EXPECT_EQ(request.kind, SnapinItem::kDevice);
  EXPECT_EQ(request.item, view_.GetSelectedItem().Get());
  EXPECT_TRUE(request.host.IsEqual(a_->GetHostID()));
  ConsoleRefreshResult result;
  result.request = request;
  Select("iqn.a:1");
  EXPECT_FALSE(DeliverConsoleRefreshResult(view_.GetSelectedItem(), result));
  // Nothing selected: the request stays as the worker made it.
  view_.tree_control().ClearSelection();
  ConsoleRefreshRequest empty;
  ui::Window::Send(view_.GetWindowHandle(), kConsoleRefreshRequestMessage, 0, reinterpret_cast<intptr_t>(&empty));
  EXPECT_EQ(empty.kind, 0);
  EXPECT_EQ(empty.item, nullptr);
  // A result for the row still selected is stored and its server's rows follow it.
  ConsoleRefreshRequest now;
  Select("iqn.a:1");
  ui::Window::Send(view_.GetWindowHandle(), kConsoleRefreshRequestMessage, 0, reinterpret_cast<intptr_t>(&now));
  ConsoleRefreshResult fresh;
  fresh.request = now;
  fresh.texts[ConsoleRefreshResult::kTargets] =
      "<response>" + TargetReply("iqn.a:1") + TargetReply("iqn.a:2") + TargetReply("iqn.a:3") + "</response>";
  fresh.texts[ConsoleRefreshResult::kDevices] = "<response>" + DeviceReply("loose", "") + "</response>";
  ui::Window::Send(view_.GetWindowHandle(), kConsoleRefreshResultMessage, 0, reinterpret_cast<intptr_t>(&fresh));
  ExpandAll();
  EXPECT_NE(Row("iqn.a:3"), nullptr);
  EXPECT_EQ(SelectedCaption(), "iqn.a:1");
  // Null records are ignored.
  EXPECT_EQ(ui::Window::Send(view_.GetWindowHandle(), kConsoleRefreshResultMessage, 0, 0), 0);
}

}  // namespace
