// The cluster operations against three storage services on loopback (node N on 127.B.0.N with
// the standard ports), with the cluster wizards answered by script: what joining and leaving a
// cluster writes into every member's server options (read back from the services), and how a
// refused or undelivered write stops the run and is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/cluster_operations_fixture.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/storage_nodes.h"

namespace cluster_testing {
namespace {

// "A1:3261,A2:3261,A3:3261" of the first `count` nodes.
std::string Members(size_t count) {
  std::string members;
  // The comma goes in front of every address but the first, so a count of 0 gives an empty string
  // and there is no trailing comma. The order is that of the node numbers, which is also the order
  // in which JoinAllThree adds them; the option text is compared whole, so order matters.
  for (size_t n = 1; n <= count; ++n) members.append(n == 1 ? "" : ",").append(StorageNodes::AddressOf(n)).append(":3261");
  return members;
}

TEST_F(ClusterOperationsTest, JoiningThreeNodesWritesTheSixOptionsToEveryNode) {
  // A failed ASSERT inside StartMembers only returns from that helper. The wrapper ends the test
  // as well, before members_ and hosts_ are indexed while too short.
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  MakeCluster();
  JoinAllThree();
  // The streamed text is evaluated only when the check fails, and then there is a first dialog to
  // read.
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content;
  ASSERT_EQ(cluster_->GetNodeCount(), 3u);
  // The version is read after the last join and expected on all three nodes, so node 1, which
  // joined first, must have been written again by the later runs.
  const std::string version = std::to_string(cluster_->GetSettingsVersion());
  for (size_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    EXPECT_EQ(OptionsOf(n), Expected(Members(3), version));
  }
  // Every run was told the cluster; the runs for another server got no connection.
  ASSERT_EQ(wizards_.given.size(), 3u);
  // The scripted wizard records its arguments on entry to DoModal, before it sets its own
  // connection, so these are the values the controller passed in.
  for (const auto& [cluster, connection] : wizards_.given) {
    EXPECT_EQ(cluster.Get(), cluster_.Get());
    EXPECT_EQ(connection.Get(), nullptr);
  }
  EXPECT_EQ(views_.Count("UpdateClusterItem"), 3u) << "the tree after each server";
}

TEST_F(ClusterOperationsTest, LeavingUpdatesTheRemainingMembersAndTheLastNodeIsCleared) {
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  MakeCluster();
  JoinAllThree();
  // Asked first; No changes nothing.
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  // The answer is queued beforehand because the dialog is modal: the call returns only once the
  // question has been answered.
  controller_.RemoveHostFromCluster(members_[2], false);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // Instruction and content are joined, so the check holds wherever the dialog splits the
  // sentence.
  EXPECT_EQ(script_.task_dialogs_shown()[0].main_instruction + script_.task_dialogs_shown()[0].content,
            "Do you want to remove Host " + StorageNodes::AddressOf(3) + " from Cluster?");
  EXPECT_EQ(cluster_->GetNodeCount(), 3u);

  // Taken after the declined removal, so the step of one below belongs to the confirmed removal
  // alone.
  const uint32_t joined = cluster_->GetSettingsVersion();
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  controller_.RemoveHostFromCluster(members_[2], false);
  ASSERT_EQ(cluster_->GetNodeCount(), 2u);
  // The members get the version after the removal, as the record holds it.
  const std::string afterRemoval = std::to_string(joined + 1);
  EXPECT_EQ(cluster_->GetSettingsVersion(), joined + 1);
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(OptionsOf(n), Expected(Members(2), afterRemoval)) << n;
  }
  // The server that left is written too: all six of its options end up empty, not just the list of
  // nodes.
  EXPECT_EQ(OptionsOf(3), Cleared());
  EXPECT_EQ(views_.Count("FocusHostRow " + hosts_[2].GetValueText()), 1u);

  // Silently, as the removal of a server does it: no question.
  controller_.RemoveHostFromCluster(members_[1], true);
  controller_.RemoveHostFromCluster(members_[0], true);
  // The two dialogs are the declined and the confirmed question from above; the silent removals
  // added none.
  EXPECT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(cluster_->GetNodeCount(), 0u);
  EXPECT_EQ(cluster_->GetChannelsText(","), "") << "the last node takes the channels along";
  // Counted from joined: removing node 3 gives + 1, node 2 + 2, node 1 + 3, and dropping the
  // channels with the last node + 4.
  EXPECT_EQ(cluster_->GetSettingsVersion(), joined + 4) << "one a node, one for the channels";
  EXPECT_EQ(OptionsOf(1), Cleared());
  EXPECT_EQ(OptionsOf(2), Cleared());
  // A server in no cluster is left alone.
  views_.Clear();
  // Silent is false here, so a question would appear if the controller got that far. The dialog
  // count staying at 2 shows that it returns earlier.
  controller_.RemoveHostFromCluster(members_[0], false);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(views_.Calls().size(), 0u);
}

TEST_F(ClusterOperationsTest, ARefusedWriteStopsTheRunAndNamesTheServerAndTheReason) {
  ASSERT_NO_FATAL_FAILURE(StartMembers(true));
  // The peer keeps every option but refuses the second list of nodes it is sent.
  peer_->Reply(ScriptedControlPeer::Match::kPrefix, "set ", ControlReply::Ok());
  std::atomic<int> nodeLists{0};
  // This longer prefix takes over from the general "set " reply registered above, so only the
  // lists of nodes pass through the counter.
  peer_->Respond(ScriptedControlPeer::Match::kPrefix, "set ClusterNodes", [&](const std::string&) {
    // The first run adds the peer and sends it list 1, which is accepted. The second run adds node
    // 1 and sends the peer list 2, which is refused.
    if (++nodeLists == 1) return ControlReply::Ok();
    ControlReply refusal = ControlReply::Failure(500, "Refused");
    refusal.description = "the cluster options are locked";
    return refusal;
  });
  MakeCluster();
  // The peer joins first so that it is the first member written in the second run. The entry for
  // node 2 must stay unused.
  wizards_.addRuns = {{members_[2], true}, {members_[0], true}, {members_[1], false}};
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  HostID added;
  controller_.RunAddServerToClusterWizard(added, cluster_, {});
  // The reported host is the first run's server, even though a later run failed.
  EXPECT_TRUE(added.IsEqual(hosts_[2]));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script_.task_dialogs_shown()[0];
  EXPECT_EQ(shown.title, "Cluster settings not written");
  EXPECT_EQ(shown.main_instruction + shown.content,
            "The cluster setting ClusterNodes could not be written to Host " +
                hosts_[2].GetValueText());
  EXPECT_NE(shown.expanded_information.find("the cluster options are locked"), std::string::npos)
      << shown.expanded_information;
  // The second run stopped at the peer, the first node: nothing more was sent, the tree was not
  // told, and no third run was started although the wizard asked for one.
  EXPECT_EQ(peer_->CountLines("set ClusterNodes"), 2u);
  EXPECT_EQ(peer_->CountLines("set ClusterSettingsVersion"), 1u) << "the first run's only";
  EXPECT_EQ(views_.Count("UpdateClusterItem"), 1u);
  EXPECT_EQ(wizards_.given.size(), 2u);
  const std::map<std::string, std::string> joining = OptionsOf(1);
  EXPECT_EQ(joining.at("ClusterName"), "east") << "its own options came first";
  EXPECT_EQ(joining.at("ClusterNodes"), "") << "its membership was never reached";
  // Node 2 belongs to the run that never started. A server that was never written reads the same
  // as a cleared one: six empty values.
  EXPECT_EQ(OptionsOf(2), Cleared());
}

TEST_F(ClusterOperationsTest, AWriteThatGetsNoReplyIsShownAsNotDelivered) {
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  MakeCluster();
  JoinAllThree();
  // Node 2 goes away; the removal of node 3 reaches node 1 and stops at node 2.
  nodes_->Kill(2);
  // The removal is silent and asks nothing, so this OK closes the failure dialog.
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.RemoveHostFromCluster(members_[2], true);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script_.task_dialogs_shown()[0];
  EXPECT_EQ(shown.main_instruction + shown.content,
            "The cluster setting ClusterNodes could not be written to Host " +
                hosts_[1].GetValueText());
  // This wording separates a write that got no answer from a refusal, which shows the description
  // sent by the service.
  EXPECT_NE(shown.expanded_information.find("no reply"), std::string::npos)
      << shown.expanded_information;
  // Members are written in order, so node 1 already has the shortened list, which still names node
  // 2.
  EXPECT_EQ(OptionsOf(1)["ClusterNodes"], Members(2));
  // The leaving server is cleared only after the remaining members are written, so a stop at node
  // 2 leaves its old list of three in place.
  EXPECT_EQ(OptionsOf(3)["ClusterNodes"], Members(3)) << "the removed server was not reached";
  EXPECT_EQ(views_.Count("FocusHostRow"), 0u) << "the tree is not rebuilt after a stop";
}

TEST_F(ClusterOperationsTest, CreatingAndRemovingAClusterWriteNoServerOption) {
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  // The cases share one store and their order matters: the last is refused only because the one
  // before it left "west" there. The cancelled case has a usable name, so it is the button that
  // decides.
  struct Case {
    const char* what;
    ScriptedClusterWizards::CreateRun run;
    bool created;
  } cases[] = {
      {"cancelled", {ui::id::kCancel, "west", false}, false},
      {"no name", {ui::id::kOk, "", false}, false},
      {"a new name", {ui::id::kOk, "west", false}, true},
      {"a name held already", {ui::id::kOk, "west", false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wizards_.createRuns = {c.run};
    const SharedPtr<Cluster> made = controller_.CreateCluster();
    EXPECT_EQ(made.Get() != nullptr, c.created);
    // Only a real result is kept. The refused duplicate returns null and must not replace the
    // cluster that the checks below and TearDown need.
    if (made.Get() != nullptr) cluster_ = made;
  }
  ASSERT_NE(cluster_.Get(), nullptr);
  EXPECT_EQ(cluster_->GetSettingsVersion(), 1u);
  // Four attempts give one tree update, so the three that create nothing do not touch the view.
  EXPECT_EQ(views_.Count("UpdateClusterItem"), 1u);

  // The add-server button of the creation wizard goes on to add a server to the new cluster.
  GetClustersStorage().RemoveCluster(cluster_);
  wizards_.createRuns = {{ui::id::kOk, "north", true}};
  wizards_.addRuns = {{members_[1], false}};
  cluster_ = controller_.CreateCluster();
  ASSERT_NE(cluster_.Get(), nullptr);
  ASSERT_EQ(wizards_.given.size(), 1u);
  EXPECT_EQ(wizards_.given[0].first.Get(), cluster_.Get());
  EXPECT_EQ(OptionsOf(2)["ClusterName"], "north");

  // Removing asks; No keeps it, Yes removes it and the members keep their options.
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  controller_.RemoveCluster(cluster_);
  EXPECT_TRUE(GetClustersStorage().ContainsCluster(cluster_));
  EXPECT_EQ(script_.task_dialogs_shown().back().main_instruction +
                script_.task_dialogs_shown().back().content,
            "Do you want to remove Cluster north?");
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  controller_.RemoveCluster(cluster_);
  // cluster_ still refers to the removed cluster, so TearDown asks the store to remove it a second
  // time; the store has to accept a cluster it no longer holds.
  EXPECT_FALSE(GetClustersStorage().ContainsCluster(cluster_));
  EXPECT_EQ(views_.Count("SelectClustersRoot"), 1u);
  EXPECT_EQ(OptionsOf(2)["ClusterName"], "north");
}

TEST_F(ClusterOperationsTest, ANameACommandLineCannotCarryIsRefusedUnsentAndShown) {
  ASSERT_NO_FATAL_FAILURE(StartMembers());
  CLVResponse before;
  // The level is read first as a baseline: the second name below contains a complete command that
  // would set it to 9.
  ASSERT_EQ(LumivaneFacade::GetSrvOptionsParam(hosts_[0], &before, "LogLevel"), 0);
  // The first name has a quote that would end the quoted value early, the second also a line break
  // that would start another command line.
  for (const char* name : {"ea\"st", "east\r\nset LogLevel = \"9\""}) {
    SCOPED_TRACE(name);
    // A fresh cluster for each name, kept out of the store, so no node carries over from the
    // previous round and TearDown has nothing to remove.
    SharedPtr<Cluster> cluster(new Cluster(name));
    wizards_.addRuns = {{members_[0], false}};
    script_.AnswerTaskDialog(Press(ui::id::kOk));
    // Dialogs add up over the loop, so each round compares with its own start: 0 to 1 for the
    // first name, 1 to 2 for the second.
    const std::size_t shown = script_.task_dialogs_shown().size();
    HostID added;
    controller_.RunAddServerToClusterWizard(added, cluster, {});
    ASSERT_EQ(script_.task_dialogs_shown().size(), shown + 1);
    const ui::TaskDialogContents& refusal = script_.task_dialogs_shown().back();
    EXPECT_EQ(refusal.main_instruction + refusal.content,
              "The cluster setting ClusterName could not be written to Host " +
                  hosts_[0].GetValueText());
    EXPECT_FALSE(refusal.expanded_information.empty());
    EXPECT_EQ(refusal.expanded_information.find("no reply"), std::string::npos)
        << "it was never sent: " << refusal.expanded_information;
    // The name is the first option written to a joining server, so refusing it leaves all six
    // empty.
    EXPECT_EQ(OptionsOf(1), Cleared());
  }
  CLVResponse after;
  ASSERT_EQ(LumivaneFacade::GetSrvOptionsParam(hosts_[0], &after, "LogLevel"), 0);
  EXPECT_EQ(after.GetParam("Value"), before.GetParam("Value")) << "no second command slipped in";
}

TEST_F(ClusterOperationsTest, SelectingAClusteredDeviceRebuildsTheTreeAndFocusesItsStorage) {
  // No service is started and nobody logs in: selecting a device needs only the cluster and a host
  // address.
  MakeCluster();
  const HostID server(StorageNodes::AddressOf(1), "3261");
  // Without a cluster the call must end before it reaches any view, so not even the tree is
  // rebuilt.
  controller_.SelectClusterDevice({}, server, "mirror-1");
  EXPECT_EQ(views_.Calls().size(), 0u);
  controller_.SelectClusterDevice(cluster_, server, "mirror-1");
  EXPECT_EQ(views_.Count("RebuildTree"), 1u);
  EXPECT_EQ(views_.Count("SelectClusterDevice mirror-1 " + server.GetValueText()), 1u);
  EXPECT_EQ(views_.Count("RefreshSelectedItemView"), 1u) << "every server was refreshed first";
}

}  // namespace
}  // namespace cluster_testing
