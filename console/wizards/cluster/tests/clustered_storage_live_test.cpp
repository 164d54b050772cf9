// The clustered-storage wizard's whole run against two storage nodes on a network of the
// test's own (each with a client, a synchronisation and a heartbeat address): the files in
// each node's storage pool folder, the mirrored device and the clustered target each node
// lists, the partner rules as the nodes give them back, both nodes synchronized, and a block
// written through node 1 read back through node 2.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/cluster.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/server_authentication.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/clustered_storage_state.h"
#include "console/wizards/cluster/create_cluster_dialog.h"
#include "console/wizards/cluster/create_clustered_storage.h"
#include "control_client/facade/facade.h"
#include "foundation/network/address_text.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/markup/markup_control.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/network_bed/network_bed.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::NetworkBed;
using test_support::StorageNodes;

// SetUpTestSuite exports this value, Connect logs in with it, and the second-storage test searches
// the console's log for it. All three need the same text.
constexpr char kPassword[] = "clustered-storage-secret";
// After a node's first login the console asks to take the node's storage pool folder: yes.
constexpr int kTakePoolFolder = 30;

// Nodes are numbered from 1, so a vector filled in node order holds node n at index n - 1. The
// loops below rely on that shift.
HostID NodeHost(size_t n) { return HostID(NetworkBed::ClientAddress(n), "3261"); }

// A test calls StartNodes first, then connects the nodes through Connect or ConnectCluster, with
// dialog answers queued in script_ before the call that opens the dialog. TearDown undoes all of
// it, so a test body has no clean-up of its own for connections, controller or nodes.
class ClusteredStorageWizardLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set once for the suite, ahead of the first StorageNodes; the last argument makes it replace
    // a value already in the environment.
    setenv("LUMIVANE_CONTROL_PASSWORD", kPassword, 1);
    SetUpConsoleForTests();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    // A skip leaves bed_ null, which is what TearDown tests before it touches anything.
    if (const std::string why = NetworkBed::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
  // The tests call this themselves because the node count differs between them. An ASSERT in here
  // leaves this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void StartNodes(size_t count) {
    bed_ = std::make_unique<NetworkBed>(count);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    // The nodes are placed on addresses the bed hands out, so the bed has to be up and checked
    // first.
    nodes_ = std::make_unique<StorageNodes>(count, options, bed_->Placements());
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    // The controller is registered by address although it is a member of the fixture; TearDown
    // clears the registration before the fixture goes.
    SetFrontController(&controller_);
    controller_.SetConnectDialogs(&dialogs_);
  }
  void TearDown() override {
    if (bed_ == nullptr) return;
    // The connections storage is reached through a global accessor and is not part of the fixture,
    // so the entries Connect added are taken out one by one, while nodes_ can still tell how many
    // there were.
    for (size_t n = 1; n <= nodes_->count(); ++n) GetConnectionsStorage().RemoveConnection(NodeHost(n));
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    // The nodes run on the bed's network, so they go before it.
    nodes_.reset();
    bed_.reset();
  }

  // Node n as a connected server of the console, its storage pool folder taken from it.
  SharedPtr<Connection> Connect(size_t n) {
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(NodeHost(n), SharedPtr<ServerAuthentication>(
                                                                        new ServerAuthentication()),
                                                      "root", {}, false));
    // The stored object is looked up and returned instead of a new one: the state that
    // ConnectToHost changes is read through this same pointer, here and later in the tests.
    const SharedPtr<Connection> server = GetConnectionsStorage().FindConnection(NodeHost(n));
    server->SetLastLogin("root", kPassword);
    // Queued before the connect, because the question comes up inside ConnectToHost.
    script_.AnswerTaskDialog(Press(kTakePoolFolder));
    controller_.ConnectToHost(NodeHost(n), true, 1);
    EXPECT_EQ(server->GetState(), Connection::kConnected);
    return server;
  }
  std::string NetworkOf(size_t n, NetworkBed::Channel channel) {
    NetworkInterfaceAddresses interfaces;
    controller_.GetHostNetworkInterfaces(NodeHost(n), nullptr, interfaces);
    const auto found = interfaces.find(bed_->ChannelAddress(n, channel));
    EXPECT_NE(found, interfaces.end());
    // EXPECT lets the function run on, so the end iterator must not be read; an unknown channel
    // comes back as an empty string.
    return found != interfaces.end() ? GetNetworkAddress(found->second.address, found->second.mask) : std::string();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    // Instruction and content are joined without a separator. Dialogs of earlier steps stay in the
    // list, so a test that looks for new ones compares with a count it took before.
    for (const auto& shown : script_.task_dialogs_shown()) texts.push_back(shown.main_instruction + shown.content);
    return texts;
  }
  // The node's mirrored device as the node lists it now.
  SharedPtr<Device> MirroredDevice(size_t n) {
    // Asks the node again on each call, which lets a polling loop see changes. The first device of
    // this type is returned, so a node is taken to carry one mirrored storage; an empty pointer
    // means it has none.
    for (const SharedPtr<Device>& device : controller_.GetDevices(NodeHost(n), 0, "")) {
      if (device->GetDeviceType() == "Du Plane") return device;
    }
    return {};
  }

  void CreateAndCheck(size_t count);

  // Nodes 1 to `count` connected and gathered into a cluster with the bed's channels.
  std::vector<SharedPtr<Connection>> ConnectCluster(size_t count, ClusteredStorageState& state) {
    std::vector<SharedPtr<Connection>> servers;
    // Connected in node order, so servers[0] is node 1 and servers[1] is node 2; the cluster gets
    // its nodes in the same order.
    for (size_t n = 1; n <= count; ++n) servers.push_back(Connect(n));
    const SharedPtr<Cluster> cluster(new Cluster("live"));
    cluster->AddSyncChannel(NetworkOf(1, NetworkBed::Channel::kSync));
    cluster->AddHeartbeatChannel(NetworkOf(1, NetworkBed::Channel::kHeartbeat));
    for (const SharedPtr<Connection>& server : servers) cluster->AddNode(server);
    // The state receives directly what the wizard's pages would have gathered, so a test can run
    // CreateClusterDialog without the sheet and without the name page's checks.
    state.SetCluster(cluster);
    state.SetStorageName("storage1");
    // In megabytes.
    state.SetStorageSize(16);
    return servers;
  }
  // True when the text is part of at least one task dialog shown so far, whichever step raised it.
  bool Shown(const std::string& text) const {
    for (const std::string& message : Messages()) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Declared before nodes_, so that destruction without the resets in TearDown would also end the
  // nodes before their network.
  std::unique_ptr<NetworkBed> bed_;
  std::unique_ptr<StorageNodes> nodes_;
  ConsoleFrontController controller_;
  NoConnectDialogs dialogs_;
  ui::testing::ModalScript script_;
};

// The whole wizard over `count` live nodes, thick; then what each node holds, and a block
// written through node 1 read back through the last node.
void ClusteredStorageWizardLive::CreateAndCheck(size_t count) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(count));
  std::vector<SharedPtr<Connection>> servers;
  for (size_t n = 1; n <= count; ++n) servers.push_back(Connect(n));
  // A reference into the vector, so servers must not grow after this line.
  const SharedPtr<Connection>& node1 = servers[0];
  const SharedPtr<Cluster> cluster(new Cluster("live"));
  cluster->AddSyncChannel(NetworkOf(1, NetworkBed::Channel::kSync));
  cluster->AddHeartbeatChannel(NetworkOf(1, NetworkBed::Channel::kHeartbeat));
  for (const SharedPtr<Connection>& server : servers) cluster->AddNode(server);

  // The wizard's interface request on a live node: its addresses, the client one among them.
  ClusteredStorageState probe;
  // The map is keyed by address text, which is why a plain count() can look for the client
  // address. The caller makes the map and the request fills it.
  InterfaceMap interfaces(new NetworkInterfaceAddresses());
  ASSERT_TRUE(probe.RequestNetworkInterfaces(node1, interfaces));
  EXPECT_EQ(interfaces->count(NetworkBed::ClientAddress(1)), 1u);

  // Taken after the logins, so that the comparison after the wizard counts message boxes of the
  // wizard's run alone. One extra box fails the test even when the storage gets made.
  const size_t connectMessages = Messages().size();
  CreateClusteredStorage wizard;
  wizard.SetCluster(cluster);
  // The server the wizard starts for is chosen from the outset, so the servers page offers the
  // remaining count - 1.
  wizard.SetConnection(node1);
  bool runningShot = false;
  // The alias generator's and the free-space queries' waits come first.
  for (int i = 0; i < 8; ++i) {
    // Several watchers are queued because a wait before the creation uses one up too. A watcher
    // that meets another dialog, or comes after the picture is taken, returns at once.
    script_.WatchWait([&](ui::Dialog& dialog) {
      if (dynamic_cast<CreateClusterDialog*>(&dialog) == nullptr || runningShot) return;
      auto* status = dialog.GetControl<ui::MarkupControl>(CWaitDlg::kMainTextId);
      // The creation's status line names the node it works on after " on ". Waiting for it means
      // the picture shows a step under way; a picture that could not be saved leaves runningShot
      // false and is reported after the run.
      ui::testing::PumpUntil([&] { return status->GetMarkupText().find(" on ") != std::string::npos; }, 30000);
      runningShot = ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "cluster_creation_running"));
    });
  }
  // Queued before DoModal, which does not return until the sheet is closed. An ASSERT in here
  // leaves just the lambda, so the result of DoModal is asserted separately below.
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto* sheet = dynamic_cast<CreateClusteredStorage*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    WizardPageStorageName& name = sheet->NamePage();
    // No storage exists yet, so the first alias is free. Its normalised form, storage1, is what
    // the files and the partner rules are named after further down.
    EXPECT_EQ(name.ItemText(cluster_id::kAlias), "Storage1");
    name.SetDlgItemText(cluster_id::kSize, "16");
    // Index 0 is MB. The page starts on GB, where the same 16 would ask for a thousand times more
    // on each node.
    name.GetControl<ui::ComboBox>(cluster_id::kUnit)->SetCurSel(0);
    sheet->PressButton(ui::psbtn::kNext);
    // The second Next leaves the options page as it opened, which is thick provisioning.
    sheet->PressButton(ui::psbtn::kNext);
    WizardPageStorageServers& serversPage = sheet->ServersPage();
    auto* available = serversPage.GetControl<ui::ReportControl>(cluster_id::kAvailable);
    ASSERT_EQ(available->GetRowCount(), static_cast<int>(count) - 1);
    for (size_t n = 2; n <= count; ++n) {
      // Choosing a server takes its row out of the list, so the next one is at row 0 again.
      available->SelectRow(0);
      ASSERT_TRUE(serversPage.PressButton(cluster_id::kChoose));
    }
    sheet->PressButton(ui::psbtn::kNext);
    // Page 3 is the finish page. If an earlier Next was refused, the index is lower and the
    // printed messages tell why.
    ASSERT_EQ(sheet->GetActiveIndex(), 3) << ::testing::PrintToString(Messages());
    auto* targets = sheet->FinishPage().GetControl<ui::ReportControl>(cluster_id::kTargets);
    ASSERT_EQ(targets->GetRowCount(), static_cast<int>(count));
    for (size_t n = 1; n <= count; ++n) {
      // Rows stand in the order the servers were chosen, so row n - 1 is node n. GetCreatedTarget
      // is read by the same index later.
      EXPECT_EQ(targets->GetRow(static_cast<int>(n) - 1)->record->GetItem(0)->text, NetworkBed::ClientAddress(n));
    }
    // Both counts run through here and the picture has one name, so the two-node run alone writes
    // it.
    if (count == 2) {
      EXPECT_TRUE(ui::testing::SaveScreenshot(*sheet, ui::testing::ScreenshotPath("dialogs", "clustered_storage_finish")));
    }
    sheet->PressButton(ui::psbtn::kFinish);
  });
  ASSERT_EQ(wizard.DoModal(), ui::id::kOk) << ::testing::PrintToString(Messages());
  // Proves that a watcher met the creation dialog while it worked, and not merely that the wizard
  // ended well.
  EXPECT_TRUE(runningShot);
  EXPECT_EQ(Messages().size(), connectMessages) << ::testing::PrintToString(Messages());
  ASSERT_EQ(wizard.GetResultCount(), static_cast<int>(count));

  // Filled from the wizard's results in the loop below, then used for the partner rules and for
  // the iSCSI logins; entry n - 1 belongs to node n.
  std::vector<std::string> targetNames(count);
  for (size_t n = 1; n <= count; ++n) {
    std::vector<std::string> files;
    // Names are collected at any depth, so the check does not depend on where the pool folder lies
    // inside the node's data folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(nodes_->node(n).data_folder)) {
      files.push_back(entry.path().filename().string());
    }
    // The data file, the storage's own header and the mirror's header; the two headers share an
    // extension and differ by the _storage suffix.
    for (const char* file : {"storage1.img", "storage1_storage.lvdsk", "storage1.lvdsk"}) {
      EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << "node " << n << " lacks " << file;
    }
    // The server is not asked for, as the index already fixes it.
    ASSERT_TRUE(wizard.GetCreatedTarget(static_cast<int>(n) - 1, nullptr, &targetNames[n - 1]));
    const std::vector<SharedPtr<Target>> targets = controller_.GetTargets(NodeHost(n), 0, targetNames[n - 1]);
    // The node is asked for the target under the name the wizard reported. One match is required
    // before targets[0] is read.
    ASSERT_EQ(targets.size(), 1u) << targetNames[n - 1];
    EXPECT_TRUE(targets[0]->IsClustered());
    EXPECT_NE(MirroredDevice(n).Get(), nullptr) << "node " << n;
  }
  // Each node's rule admits every other node's target, once.
  for (size_t n = 1; n <= count; ++n) {
    ACLRules rules;
    controller_.LoadACL(NodeHost(n), rules, 0);
    int found = 0;
    for (int i = 0; i < rules.GetCount(); ++i) {
      const SharedPtr<ACLRule> rule = rules.GetRule(i);
      // Rules of other names are passed over. Counting the matches catches a partner rule that was
      // added a second time instead of being extended.
      if (rule->GetName() != "storage1 partner connection") continue;
      ++found;
      std::vector<std::string> sources, others;
      for (const auto& source : *rule->GetSources()) sources.push_back(source->GetValue());
      for (size_t other = 1; other <= count; ++other) {
        if (other != n) others.push_back(targetNames[other - 1]);
      }
      // The lists are compared in order and with duplicates. Of three nodes, node 2 must admit the
      // targets of nodes 1 and 3, in that order.
      EXPECT_EQ(sources, others) << "node " << n;
    }
    EXPECT_EQ(found, 1) << "node " << n;
  }
  // The read through another node makes sense after the mirror has caught up, so this wait has to
  // come before the block is written and read.
  ASSERT_TRUE(ui::testing::PumpUntil(
      [&] {
        for (size_t n = 1; n <= count; ++n) {
          const SharedPtr<Device> device = MirroredDevice(n);
          // A device that is not listed yet counts as not synchronized and the polling goes on,
          // instead of a null pointer being read.
          if (device.Get() == nullptr || device->GetParameter("ha_synch_status") != "1") return false;
        }
        return true;
      },
      60000))
      << "every node synchronized";

  // A block through node 1, back through node 2.
  const auto session = [&](size_t n) {
    // Logs in to node n's target at its client address, LUN 0. A failed login gives an empty
    // context, so callers assert get() before they use it.
    storage_service::testing::IscsiContext context(iscsi_create_context("iqn.2026-12.test:clustered-storage"));
    iscsi_set_targetname(context.get(), targetNames[n - 1].c_str());
    iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
    // Without this libiscsi would log in again after a lost connection, and a dropped session
    // would not show as a failed command.
    iscsi_set_noautoreconnect(context.get(), 1);
    const std::string portal = NetworkBed::ClientAddress(n) + ":3260";
    // The local context is an operand of a conditional expression, which C++ does not move from by
    // itself, so the move is spelled out.
    return iscsi_full_connect_sync(context.get(), portal.c_str(), 0) == 0 ? std::move(context)
                                                                          : storage_service::testing::IscsiContext();
  };
  std::vector<unsigned char> block(512);
  // Byte 0 is 3, byte 1 is 10, and byte 37 is 262 cut to 6. A zeroed or untouched block cannot
  // pass for this pattern.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
  {
    // The writer lives in its own scope, so its context is gone before the reader logs in.
    const auto writer = session(1);
    ASSERT_NE(writer.get(), nullptr);
    // One block of 512 bytes at block address 8; the read below uses the same address and length.
    scsi_task* task = iscsi_write10_sync(writer.get(), 0, 8, block.data(), 512, 512, 0, 0, 0, 0, 0);
    // libiscsi returns null when the command got no answer at all, so this comes before the status
    // is read.
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->status, SCSI_STATUS_GOOD);
    scsi_free_scsi_task(task);
  }
  // The last node: node 2 of two, node 3 of three, so the longer run reads through the partner
  // added last.
  const auto reader = session(count);
  ASSERT_NE(reader.get(), nullptr);
  scsi_task* task = iscsi_read10_sync(reader.get(), 0, 8, 512, 512, 0, 0, 0, 0, 0);
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->status, SCSI_STATUS_GOOD);
  // The received bytes belong to the task, so they are copied and compared before it is freed.
  EXPECT_EQ(std::vector<unsigned char>(task->datain.data, task->datain.data + 512), block);
  scsi_free_scsi_task(task);
}


TEST_F(ClusteredStorageWizardLive, TwoThickNodesServeOneMirroredStorage) { CreateAndCheck(2); }

// Three nodes reach what two cannot: partner rules with two targets each, and a block that travels
// from node 1 to the third node.
TEST_F(ClusteredStorageWizardLive, AThirdThickNodeJoinsAsPartnerOfTheFirst) { CreateAndCheck(3); }

// A second console that passed its name check before the first made its files: the same
// alias again on the same nodes. The nodes refuse to make the files anew; the first storage's
// files keep their contents.
TEST_F(ClusteredStorageWizardLive, ASecondStorageOfTheSameAliasOverwritesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  // The console's log, traced in full, for the password check at the end.
  const std::filesystem::path logFolder = std::filesystem::path(nodes_->root()) / "console-log";
  std::filesystem::create_directories(logFolder);
  GetLogManager().SetTraceEnabled(true);
  GetLogManager().Open("lvconsolelog.log", logFolder.string() + "/", false);
  ClusteredStorageState first;
  std::vector<SharedPtr<Connection>> servers = ConnectCluster(2, first);
  NodeDescriptionMap firstNodes;
  {
    // Scoped so that the first creation dialog is gone before the second is made over the same
    // servers.
    CreateClusterDialog creation(&servers, &first, &firstNodes, nullptr);
    creation.DoModal();
    ASSERT_EQ(creation.GetOutcome(), CreateClusterDialog::kCreated) << ::testing::PrintToString(Messages());
  }
  // Finds the image wherever it lies in the node's data folder; an empty path means there is none.
  const auto image = [&](size_t n) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(nodes_->node(n).data_folder)) {
      if (entry.path().filename() == "storage1.img") return entry.path();
    }
    return std::filesystem::path();
  };
  // Asserted because file_size and last_write_time throw on a missing file.
  ASSERT_FALSE(image(1).empty());
  const auto sizeBefore = std::filesystem::file_size(image(1));
  const auto timeBefore = std::filesystem::last_write_time(image(1));

  ClusteredStorageState second;
  second.SetCluster(first.GetCluster());
  second.SetStorageName("storage1");
  // Twice the first size, so an image made anew would show in its length; the write time covers
  // one rewritten at the same length.
  second.SetStorageSize(32);
  NodeDescriptionMap secondNodes;
  CreateClusterDialog creation(&servers, &second, &secondNodes, nullptr);
  creation.DoModal();
  EXPECT_EQ(creation.GetOutcome(), CreateClusterDialog::kStepFailed);
  EXPECT_TRUE(Shown("already exists")) << ::testing::PrintToString(Messages());
  // A run that fails on its first files must not report a target as created.
  EXPECT_EQ(second.GetResultCount(), 0);
  EXPECT_EQ(std::filesystem::file_size(image(1)), sizeBefore);
  EXPECT_EQ(std::filesystem::last_write_time(image(1)), timeBefore);
  EXPECT_NE(MirroredDevice(1).Get(), nullptr) << "the first storage still served";

  // The log is closed before it is read, so that all that was written is in the file.
  GetLogManager().Stop();
  GetLogManager().SetTraceEnabled(false);
  std::ifstream log(logFolder / "lvconsolelog.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // An empty log would pass the password check without proving anything.
  EXPECT_FALSE(logged.empty());
  EXPECT_EQ(logged.find(kPassword), std::string::npos) << "the nodes' password in the console's log";
}

// Node 2 is killed while the creation works on it: the run ends as a failed step with the
// lost node reported, neither hanging nor crashing; once node 2 is back, the console reaches it.
TEST_F(ClusteredStorageWizardLive, ANodeKilledDuringTheCreationEndsTheRunReported) {
  ASSERT_NO_FATAL_FAILURE(StartNodes(2));
  ClusteredStorageState state;
  std::vector<SharedPtr<Connection>> servers = ConnectCluster(2, state);
  // The logins may have shown dialogs already, so the lost node's report is recognised by a rise
  // in the count.
  const size_t before = Messages().size();
  const std::string onNode2 = " on " + NetworkBed::ClientAddress(2);
  bool killed = false;
  // Runs while DoModal below is waiting on the creation, so the kill lands in the middle of a step
  // and not between two calls.
  script_.WatchWait([&](ui::Dialog& dialog) {
    auto* status = dialog.GetControl<ui::MarkupControl>(CWaitDlg::kMainTextId);
    // A failed ASSERT here leaves just the lambda. killed then stays false, and the ASSERT after
    // DoModal ends the test.
    ASSERT_TRUE(ui::testing::PumpUntil(
        [&] { return status->GetMarkupText().find(onNode2) != std::string::npos; }, 60000));
    nodes_->Kill(2);
    killed = true;
  });
  NodeDescriptionMap nodes;
  CreateClusterDialog creation(&servers, &state, &nodes, nullptr);
  creation.DoModal();
  ASSERT_TRUE(killed);
  EXPECT_EQ(creation.GetOutcome(), CreateClusterDialog::kStepFailed);
  EXPECT_GT(Messages().size(), before) << "the lost node is reported";
  // Node 1 was finished before the status line moved on to node 2, so its target is kept as the
  // single result.
  EXPECT_EQ(state.GetResultCount(), 1);
  EXPECT_NE(servers[1]->GetState(), Connection::kConnected);

  std::string error;
  ASSERT_TRUE(nodes_->Start(2, &error)) << error;
  // Connect is not used again: the connection is still in the storage with its password, and the
  // state is read through the pointer held since the first login.
  controller_.ConnectToHost(NodeHost(2), true, 1);
  EXPECT_EQ(servers[1]->GetState(), Connection::kConnected) << ::testing::PrintToString(Messages());
}

}  // namespace
