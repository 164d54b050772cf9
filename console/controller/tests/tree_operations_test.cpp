// The tree and group operations with the views replaced by a recorder: added servers join the
// selected server group or the general group and the tree is rebuilt once, for the last one;
// removals, moves and the selection change keep the tree, groups and update manager in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

// Drives ConsoleFrontController with a ViewRecorder as its main frame and compares the view calls
// it makes, along with what the global connections storage, groups manager and update manager hold
// afterwards. Those managers outlive each test, so the fixture notes its servers in servers_ and
// its group in group_, and TearDown takes them out again. Call builds the line the recorder writes
// for a call that takes a server, which lets a test compare a whole sequence, order included.
std::string Call(const std::string& name, const HostID& server) {
  return std::string(name).append(" ").append(server.GetValueText());
}

class TreeOperationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override { controller_.SetMainFrame(&views_); }
  // views_ is declared after controller_ and so destroyed before it; clearing the main frame first
  // means the controller does not keep the address of a recorder that is gone.
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    for (const HostID& server : servers_) Forget(server);
    if (group_.Get() != nullptr) GetConnectionsGroupsManager().RemoveServerGroup(group_);
  }
  void Forget(const HostID& server) {
    // Looked up before RemoveConnection, because leaving the groups needs the connection object
    // and the host no longer leads to it afterwards. A server that was never stored skips that
    // step.
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    if (connection.Get() != nullptr) {
      GetConnectionsGroupsManager().RemoveConnectionFromGroups(connection);
    }
    GetConnectionsStorage().RemoveConnection(server);
    GetUpdateManager().RemoveHost(server.GetValueText());
  }
  std::vector<ConsoleFrontController::ChosenServer> Chosen(int count) {
    std::vector<ConsoleFrontController::ChosenServer> chosen;
    for (int index = 1; index <= count; ++index) {
      servers_.push_back(HostID("10.77.0." + std::to_string(index), "3261"));
      chosen.push_back({servers_.back(), {}});
    }
    return chosen;
  }
  SharedPtr<Group> MakeGroup() {
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    EXPECT_TRUE(groups.CreateServerGroup("Rack 7", "tests"));
    // The new group is taken to be the last in the list. Only one is remembered, so a test that
    // made two would leave the first behind after TearDown.
    group_ = groups.GetServerGroups().back();
    return group_;
  }
  bool InGroup(const SharedPtr<Group>& group, const HostID& server) {
    return GetConnectionsGroupsManager().IsConnectionInGroup(
        group, GetConnectionsStorage().FindConnection(server));
  }

  ConsoleFrontController controller_;
  ViewRecorder views_;
  std::vector<HostID> servers_;
  SharedPtr<Group> group_;
};

TEST_F(TreeOperationsTest, ThreeAddedServersRebuildTheTreeOnceAfterTheThird) {
  controller_.AddChosenServers(Chosen(3), {});
  const SharedPtr<Group> general = GetConnectionsGroupsManager().GetGeneralGroup();
  for (const HostID& server : servers_) {
    ASSERT_TRUE(GetConnectionsStorage().FindConnection(server).Get() != nullptr);
    EXPECT_TRUE(InGroup(general, server)) << server.GetValueText();
    EXPECT_TRUE(GetUpdateManager().HasHost(server.GetValueText()));
  }
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{"RefreshTree", "ExpandFocusedRow",
                                                      Call("FocusHostRow", servers_[2])}));
}

TEST_F(TreeOperationsTest, WithAServerGroupSelectedEveryAddedServerJoinsIt) {
  const SharedPtr<Group> rack = MakeGroup();
  // Set before the servers are added, since the selected row is what decides which group they
  // join.
  views_.selected.Reset(new RecordedItem(SnapinItem::kServerGroup, {}, {}, rack));
  controller_.AddChosenServers(Chosen(2), {});
  for (const HostID& server : servers_) EXPECT_TRUE(InGroup(rack, server));
  // Joining the selected group replaces joining the general group; it does not come on top of it.
  EXPECT_FALSE(InGroup(GetConnectionsGroupsManager().GetGeneralGroup(), servers_[0]));
}

TEST_F(TreeOperationsTest, AServerSavedAlreadyIsSkippedAndWhenLastTheTreeStaysAsItIs) {
  std::vector<ConsoleFrontController::ChosenServer> chosen = Chosen(2);
  // Chosen must run first, as it fills servers_. Storing the second of the two servers in advance
  // makes the last one the one that is skipped.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(servers_[1], {}, "", {}, true));
  controller_.AddChosenServers(chosen, {});
  EXPECT_TRUE(GetConnectionsStorage().FindConnection(servers_[0]).Get() != nullptr);
  EXPECT_TRUE(GetUpdateManager().HasHost(servers_[0].GetValueText()));
  // The rebuild belongs to the last server chosen. With that one skipped there is none, although
  // the first server was added and is known to the update manager.
  EXPECT_EQ(views_.Count("RefreshTree"), 0u);
}

TEST_F(TreeOperationsTest, RemovalMoveAndTargetGroupsKeepTheTreeAndRecordsInStep) {
  controller_.AddChosenServers(Chosen(1), {});
  const HostID server = servers_[0];
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  const SharedPtr<Group> rack = MakeGroup();
  // Drops the lines from adding the server, so the next comparison sees only the move.
  views_.Clear();
  controller_.MoveHostToGroup(connection, rack);
  EXPECT_TRUE(InGroup(rack, server));
  controller_.MoveHostToGroup(connection, rack);  // refused: it is there already
  // Two moves were asked for but only one pair of lines is expected: the refused one must not
  // touch the views.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{Call("ShowHostInGroup", server), "RebuildTree"}));

  views_.Clear();
  controller_.RefreshTargetGroups(server);
  controller_.OnHostRemoved(server);
  EXPECT_FALSE(GetUpdateManager().HasHost(server.GetValueText()));
  // The recorder is not cleared between the two calls, so this list holds the lines of both in
  // order, with RebuildTree in it twice.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{
                                Call("RemoveHostChildItems", server), "RebuildTree",
                                Call("ExpandHostItem", server), Call("SelectHostItem", server),
                                "RebuildTree"}));
}

// A target's statistics come first: a server that no longer answers reports its loss, and the
// details view is not told of the change; one that answers gets both views updated.
TEST_F(TreeOperationsTest, SelectingATargetOfALostServerStopsAfterTheLoss) {
  test_support::ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  LumivaneFacade::Initialise(Profile::kConsole);
  const HostID server(peer.address(), std::to_string(peer.control_port()));
  // Noted before anything can fail, so TearDown removes this server from the storage even if an
  // assertion ends the test early.
  servers_.push_back(server);
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(server, &response, "root", peer.password()), 0);
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(server, {}, "root", {}, false));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  const SharedPtr<Target> target(new Target());
  const SharedPtr<SnapinItem> previous(new RecordedItem(SnapinItem::kServer, connection, {}, {}));
  const SharedPtr<SnapinItem> item(new RecordedItem(SnapinItem::kTarget, connection, target, {}));

  controller_.OnTreeSelectionChanged(previous, item);
  // The numbers are item kinds. The target row's kind is 2600, and the details line packs two
  // kinds as 2600 * 10000 + 0, the 0 standing for no second item.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{"ShowPaneForSelection 2600",
                                                      "Details.SelectItem 26000000"}));
  // One selection asks the server for the statistics exactly once.
  EXPECT_EQ(peer.CountLines("list -what:\"targetstatistic\""), 1u);

  views_.Clear();
  // From here the server no longer answers, so repeating the same selection takes the path of a
  // lost connection.
  peer.Stop();
  ui::testing::ModalScript script;  // the lost-connection error, closed
  controller_.OnTreeSelectionChanged(previous, item);
  // No ShowPaneForSelection line appears this time, and the 0 means that the details view was
  // given neither an item nor a target item.
  EXPECT_EQ(views_.Calls(), (std::vector<std::string>{Call("UpdateHostItem", server),
                                                      "Details.SelectItem 0"}))
      << "only the loss's own update; the selection change is not shown";
  LumivaneFacade::Shutdown();
}

}  // namespace
