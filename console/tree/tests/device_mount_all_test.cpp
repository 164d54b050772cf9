// Connecting a device to the local host against the scripted control peer: the two requests,
// the command id that links them, and the three failures the user is shown; a clustered storage
// connects its first node's device the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/services/notifications/notification_manager.h"
#include "console/tree/snapin_cluster_device.h"
#include "console/tree/snapin_device.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/loopback_block.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// Drives the mount command against a peer that answers from a script, and compares both the lines
// sent and the texts shown. The start line goes out first; its reply carries a status and a
// command id, and that id is appended to the status line that follows the command up. The fixture
// logs in to the peer, registers the host as connected and makes a device by hand. A test scripts
// its replies before the command runs and says how many wait dialogs to expect.
constexpr char kStart[] = "control ha7 -KestrinMountAll:\"\"";
// Scripted as a prefix, since the line sent goes on with the id: for CmdId 41 it is this text
// followed by -CmdId:"41".
constexpr char kStatus[] = "control ha7 -GetKestrinMountAllCmdStatus:\"\"";

class DeviceMountAllTest : public test_support::LoggedInPeerTest {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LoggedInPeerTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the flag is checked
    // before host_ is used here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
    // Both request lines name this device by its id, ha7, not by its name. The device is handed
    // straight to the tree item and is not added to the connection.
    device_.Reset(new Device());
    device_->SetParameter("DeviceName", "HAImage7");
    device_->SetParameter("DeviceId", "ha7");
  }
  void TearDown() override {
    // Cleared while controller_ and views_ still exist; the connection goes before the base class
    // takes down what host_ was logged in to.
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LoggedInPeerTest::TearDown();
  }
  // Runs the command from the device's item; each wait dialog is let run to its end.
  std::vector<std::string> MountAll(ui::testing::ModalScript& script, int waits) {
    return MountAllFrom(GetSnapinsStorage().CreateDeviceItem(GetConnectionsStorage().FindConnection(host_), device_),
                        SnapinDevice::kMountAllCommand, script, waits);
  }
  // Takes an item and a command id, so that the device's and the clustered storage's commands go
  // through the same steps. The result holds the contents of the script's task dialogs in the
  // order shown. Wait dialogs are not among them, so an empty result means that no failure was
  // shown.
  std::vector<std::string> MountAllFrom(const SharedPtr<SnapinItem>& item, unsigned command,
                                        ui::testing::ModalScript& script, int waits) {
    // Queued before OnCommand, because the dialogs run inside that call. A command that gets as
    // far as the status request needs two answers, one that ends at the start request needs one.
    for (int i = 0; i < waits; ++i) script.AnswerDialog([](ui::Dialog&) {});
    EXPECT_TRUE(item->OnCommand(command));
    std::vector<std::string> shown;
    for (const auto& dialog : script.task_dialogs_shown()) shown.push_back(dialog.content);
    return shown;
  }

  // The refused status is asked its 60 times without waiting out the 30 s between them.
  CWaitForCompletion3::ScopedPause shortPauses_{1};
  ConsoleFrontController controller_;
  ViewRecorder views_;
  SharedPtr<Device> device_;
};

TEST_F(DeviceMountAllTest, APendingStartFollowedToCompletionEndsQuietly) {
  // Pending together with an id is what leads to the second request; the next tests drop the id or
  // put a refusal in the status.
  peer_.Reply(Match::kExact, kStart, ControlReply::Ok().Field("Status", "Pending").Field("CmdId", "41"));
  peer_.Reply(Match::kPrefix, kStatus, ControlReply::Ok().Field("Status", "Completed"));
  ui::testing::ModalScript script;
  EXPECT_EQ(MountAll(script, 2), std::vector<std::string>{});
  EXPECT_EQ(peer_.CountLines(kStart), 1u);
  EXPECT_EQ(peer_.CountLines(std::string(kStatus) + " -CmdId:\"41\""), 1u);
  // Both are the wait dialogs, one for each request: the empty result above rules out a task
  // dialog.
  EXPECT_EQ(script.dialogs_shown().size(), 2u);
  EXPECT_EQ(views_.Count("UpdateHostItem"), 0u);
}

TEST_F(DeviceMountAllTest, AStartWithoutCommandIdSendsNoSecondRequest) {
  peer_.Reply(Match::kExact, kStart, ControlReply::Ok().Field("Status", "Pending"));
  ui::testing::ModalScript script;
  // Pending alone is not enough to go on: without an id there is nothing to ask the status by, so
  // the command ends after one wait dialog with this text.
  EXPECT_EQ(MountAll(script, 1), std::vector<std::string>{"Failed. Command id empty"});
  EXPECT_EQ(peer_.CountLines(kStart), 1u);
  EXPECT_EQ(peer_.CountLines(kStatus), 0u);
}

TEST_F(DeviceMountAllTest, ARefusalShowsTheServersDescription) {
  // The plug-in's form of a refusal: its status says why.
  peer_.Reply(Match::kExact, kStart, ControlReply::Ok().Field("Status", "Failed. The device is not synchronized"));
  ui::testing::ModalScript script;
  // The status text is shown word for word, with nothing put before it, and the command stops at
  // the first request.
  EXPECT_EQ(MountAll(script, 1), std::vector<std::string>{"Failed. The device is not synchronized"});
  EXPECT_EQ(peer_.CountLines(kStatus), 0u);
  // A refusal of the status request is shown the same way.
  peer_.Reply(Match::kExact, kStart, ControlReply::Ok().Field("Status", "Pending").Field("CmdId", "9"));
  peer_.Reply(Match::kPrefix, kStatus, ControlReply::Ok().Field("Status", "Failed. Mount point is busy"));
  // A fresh script, because MountAll returns every task dialog its script has seen, and the first
  // one already holds the earlier refusal.
  ui::testing::ModalScript again;
  EXPECT_EQ(MountAll(again, 2), std::vector<std::string>{"Failed. Mount point is busy"});
  // One start gives one id, and the whole series of status requests repeats it, so the same line
  // is counted kMaxCalls times. The user still sees one message, after the last of them.
  EXPECT_EQ(peer_.CountLines(std::string(kStatus) + " -CmdId:\"9\""),
            static_cast<size_t>(CWaitForCompletion3::kMaxCalls))
      << "a status other than Completed is asked again up to the limit";
}

TEST_F(DeviceMountAllTest, AClosedConnectionIsReportedOnce) {
  peer_.CloseAt(Match::kExact, kStart, 1);
  ui::testing::ModalScript script;
  const std::vector<std::string> shown = MountAll(script, 1);
  EXPECT_EQ(shown, std::vector<std::string>{"Connection to " + host_.GetValueText() + " has been lost"});
  // The lost connection updates the host's row once, unlike a plugin's refusal, which leaves the
  // row alone.
  EXPECT_EQ(views_.Count("UpdateHostItem"), 1u);
  EXPECT_EQ(peer_.CountLines(kStatus), 0u);
}

TEST_F(DeviceMountAllTest, AClusteredStorageConnectsItsFirstNodesDevice) {
  peer_.Reply(Match::kExact, kStart, ControlReply::Ok().Field("Status", "Pending").Field("CmdId", "12"));
  peer_.Reply(Match::kPrefix, kStatus, ControlReply::Ok().Field("Status", "Completed"));
  const SharedPtr<Cluster> cluster(new Cluster("pair"));
  SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
  const SharedPtr<Connection> node = GetConnectionsStorage().FindConnection(host_);
  const SharedPtr<Target> target(new Target());
  // The order of AddNode decides which node is asked: this one comes first and carries ha7, the id
  // in kStart.
  storage->AddNode(SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(node, target, device_)));
  // The partner's copy, on a server nobody listens for, is not asked.
  SharedPtr<Device> partner(new Device());
  partner->SetParameter("DeviceId", "ha8");
  // A connection of its own, not added to the storage, so a request sent to the partner would not
  // reach the scripted peer under the first node's name.
  const SharedPtr<Connection> elsewhere(new Connection(HostID("", test_support::LoopbackBlock::SilentAddress(), "3261"), {}, "", {}, true));
  storage->AddNode(SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(elsewhere, target, partner)));
  ui::testing::ModalScript script;
  EXPECT_EQ(MountAllFrom(GetSnapinsStorage().CreateClusterDeviceItem(cluster, storage),
                         SnapinClusterDevice::kConnectToServersCommand, script, 2),
            std::vector<std::string>{});
  EXPECT_EQ(peer_.CountLines(kStart), 1u);
  EXPECT_EQ(peer_.CountLines(std::string(kStatus) + " -CmdId:\"12\""), 1u);

  // A storage without nodes sends nothing.
  ui::testing::ModalScript none;
  // No wait dialog is queued, as the command is expected to return without opening one; OnCommand
  // still reports it as handled.
  EXPECT_EQ(MountAllFrom(GetSnapinsStorage().CreateClusterDeviceItem(cluster, SharedPtr<StorageDescriptor>(new StorageDescriptor())),
                         SnapinClusterDevice::kConnectToServersCommand, none, 0),
            std::vector<std::string>{});
  // The peer's count runs on from the first half, so 1 here means that the empty storage added no
  // start line.
  EXPECT_EQ(peer_.CountLines(kStart), 1u);
  EXPECT_TRUE(none.dialogs_shown().empty());
}

}  // namespace
