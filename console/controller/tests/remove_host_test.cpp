// Removing a server from the console against the scripted control peer: the question, what is
// sent to a connected server and in which order, and what the store, the server groups and the
// cluster keep afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/messages.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

// Drives the removal of one server that sits in three places at once: the connections store, a
// server group and a cluster. SetUp builds that state around a running peer, and a test chooses
// whether to call Connect() before RemoveHost. Answers to the modal questions are queued in
// script_ beforehand, since the call does not return until its dialogs are closed. Afterwards the
// tests compare what the peer received, through LineOf and line counts, with what Held(),
// Grouped() and the cluster's node count say.
class RemoveHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    // The peer keeps whatever option it is sent.
    peer_.Reply(ScriptedControlPeer::Match::kPrefix, "set ", ControlReply::Ok());
    // The peer has to be running by now, because the server's identity is made from the address
    // and port it listens on.
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    // Group and cluster are given the store's own connection object, so it is looked up again
    // after being added.
    connection_ = GetConnectionsStorage().FindConnection(host_);
    ASSERT_TRUE(GetConnectionsGroupsManager().CreateServerGroup("rack 4", ""));
    // CreateServerGroup reports only success, so the new group is taken as the last one in the
    // list.
    group_ = GetConnectionsGroupsManager().GetServerGroups().back();
    ASSERT_TRUE(GetConnectionsGroupsManager().AddConnectionToGroup(group_, connection_));
    cluster_.Reset(new Cluster("east"));
    cluster_->AddNode(connection_);
    ASSERT_TRUE(GetClustersStorage().AddCluster(cluster_));
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    // views_ is declared after controller_ and is therefore destroyed before it; the pointer is
    // cleared so that the controller does not outlive its frame.
    controller_.SetMainFrame(nullptr);
    // A test may already have removed the server, so the results of these removals are not
    // checked. The stores outlive the fixture, and what stayed in them would reach the next test.
    GetClustersStorage().RemoveCluster(cluster_);
    GetConnectionsGroupsManager().RemoveServerGroup(group_);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  // Logs the console in and marks the server connected, as a login does.
  void Connect() {
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", peer_.password()), 0);
    // The facade's login and the state in the store are separate; RemoveHost is to find both
    // saying connected.
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "root", "");
  }
  bool Held() const { return GetConnectionsStorage().FindConnection(host_).Get() != nullptr; }
  bool Grouped() const {
    // Asks with the fixture's own pointer, so the question can still be put after the store has
    // dropped the server.
    return GetConnectionsGroupsManager().IsConnectionInGroup(group_, connection_);
  }
  // The position of the first line beginning with `prefix`, or -1.
  long LineOf(const std::string& prefix) const {
    const std::vector<std::string> lines = peer_.Lines();
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.compare(0, prefix.size(), prefix) == 0;
    });
    // The distance from the start is a zero-based position: with a login, one "set" line and
    // "logoff" received, LineOf("logoff") gives 2.
    return found == lines.end() ? -1 : found - lines.begin();
  }

  ScriptedControlPeer peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
  SharedPtr<Group> group_;
  SharedPtr<Cluster> cluster_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

TEST_F(RemoveHostTest, AnsweredNoLeavesTheServerItsGroupAndItsClusterAlone) {
  Connect();
  script_.AnswerTaskDialog(Press(ui::id::kNo));
  controller_.RemoveHost(host_);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // The two texts are joined, so the check does not depend on where the dialog splits the
  // question.
  EXPECT_EQ(script_.task_dialogs_shown()[0].main_instruction + script_.task_dialogs_shown()[0].content,
            "Do you want to remove Host " + host_.GetValueText() + "?");
  EXPECT_TRUE(Held());
  EXPECT_TRUE(Grouped());
  EXPECT_EQ(cluster_->GetNodeCount(), 1u);
  EXPECT_EQ(peer_.Lines().size(), 1u) << "the login only";
  EXPECT_EQ(views_.Calls().size(), 0u);
}

TEST_F(RemoveHostTest, AConnectedMemberLeavesItsClusterWhileLoggedInThenLogsOffAndGoes) {
  Connect();
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  controller_.RemoveHost(host_);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u) << "asked once; the cluster's removal is silent";
  // Its six cluster options were emptied before the log-off, so the server forgets the cluster.
  EXPECT_EQ(peer_.CountLines("set Cluster"), 6u);
  // An absent line has position -1, so the log-off is first shown to exist before positions are
  // compared.
  ASSERT_GE(LineOf("logoff"), 0);
  EXPECT_LT(LineOf("set ClusterSettingsVersion"), LineOf("logoff"));
  EXPECT_FALSE(Held());
  EXPECT_FALSE(Grouped());
  EXPECT_EQ(cluster_->GetNodeCount(), 0u);
  EXPECT_GE(views_.Count("RebuildTree"), 1u);
}

TEST_F(RemoveHostTest, AServerNotConnectedIsRemovedWithoutACommandAndTheUnsentClearingIsShown) {
  // Answers are used in the order queued: Yes for the question, then OK for the notice about the
  // cluster settings.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.RemoveHost(host_);
  EXPECT_EQ(peer_.Lines().size(), 0u) << "nothing reaches a server that is not logged in";
  // Its cluster options could not be emptied: the user is told, and the removal goes on.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script_.task_dialogs_shown()[1].title, "Cluster settings not written");
  EXPECT_FALSE(Held());
  EXPECT_FALSE(Grouped());
  EXPECT_EQ(cluster_->GetNodeCount(), 0u);
}

TEST_F(RemoveHostTest, WithNothingSelectedOrAnUnknownServerNothingHappens) {
  // views_.selected is still empty here, so the controller has no server to ask about.
  controller_.RemoveSelectedHost();
  controller_.RemoveHost(HostID("127.0.0.1", "1"));
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_TRUE(Held());
  // The selected item's server is the one removed.
  views_.selected.Reset(new RecordedItem(SnapinItem::kServer, connection_, {}, {}));
  // Connect() was not called, so this removal also shows the cluster notice and needs a second
  // answer.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.RemoveSelectedHost();
  EXPECT_FALSE(Held());
}

}  // namespace
