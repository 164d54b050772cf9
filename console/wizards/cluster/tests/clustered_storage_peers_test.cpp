// The clustered-storage creation against scripted mirror nodes: the commands each node gets,
// in order and with their parameters, for two and three nodes, thick and thin (no real node
// serves the thin kind), and where a run stops: an unconnected server, a refused step, a node
// that never reports its synchronisation started, too little memory, a reply without a device
// id, a server without a storage pool folder, a server whose interfaces cannot be read.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/clustered_storage_state.h"
#include "console/wizards/cluster/create_cluster_dialog.h"
#include "console/wizards/cluster/creation_steps.h"
#include "console/wizards/cluster/tests/cluster_peers.h"
#include "console/wizards/cluster/tests/cluster_peers_fixture.h"
#include "foundation/network/iqn_names.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using cluster_testing::ClusterPeers;
using cluster_testing::ClusterPeersTest;
using cluster_testing::Match;
using cluster_testing::PeerReply;
using test_support::OptionOf;

// The target name a test expects node n to get for an alias. It is built from the alias and the
// node's address and normalised, because the tests compare it as plain text with the options in
// the command lines. Node numbers start at 1 here, as they do in the peers.
std::string Iqn(const std::string& alias, size_t n) {
  return NormalizeIqnPart(MakeIqn(alias, test_support::StorageNodes::AddressOf(n)));
}

// GoogleTest builds a new fixture object for each test, so state_ and nodes_ start fresh there.
// Inside one test they outlive a second StartNodes call, which replaces the peers but resets only
// the cluster, the name and the size in state_.
class ClusteredStorageWizardPeers : public ClusterPeersTest {
 protected:
  // With `connected` left at 0 all `count` nodes are connected, so 0 cannot be used to ask for
  // none. Replies scripted on a peer belong to the peers made here and have to be set after this
  // call.
  void StartNodes(size_t count, size_t connected = 0) {
    // The old peers are destroyed first; otherwise the new ones would be constructed while the old
    // ones still existed.
    peers_.reset();
    peers_ = std::make_unique<ClusterPeers>();
    ASSERT_TRUE(peers_->Start(count, connected == 0 ? count : connected));
    state_.SetCluster(peers_->cluster());
    state_.SetStorageName("s1");
    // This figure comes back in the commands as text: "64" in Size and size for thick storage, in
    // StorageSize for thin.
    state_.SetStorageSize(64);
  }

  // One run over the first `count` servers; its outcome.
  int Run(size_t count) {
    // A copy, so that cutting it down to `count` leaves the peers' own list as it is. The dialog
    // receives a pointer to it, and it lives until the outcome has been read.
    std::vector<SharedPtr<Connection>> servers = peers_->servers();
    servers.resize(count);
    CreateClusterDialog dialog(&servers, &state_, &nodes_, nullptr);
    dialog.DoModal();
    return dialog.GetOutcome();
  }

  // A substring match in any message Messages() returns, not only in the last one.
  bool Shown(const std::string& text) const {
    for (const std::string& message : Messages()) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The dialog works on this object through a pointer, so a test can read the results from it
  // after the dialog is gone.
  ClusteredStorageState state_;
  NodeDescriptionMap nodes_;
};

// Which command a line is, and the options that tell it apart.
struct Expected {
  // Compared as a prefix of the line, so whatever follows it is free unless an option below pins
  // it down.
  std::string start;
  std::vector<std::pair<const char*, std::string>> options;
};

// Compares the lines one by one, so a missing, extra or misplaced command fails. Of the options
// only the listed ones are checked; others in the line go unnoticed. The counts are asserted first
// because the loop indexes both lists with one counter.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<Expected>& expected, size_t node) {
  ASSERT_EQ(lines.size(), expected.size()) << "node " << node << ":\n" << ::testing::PrintToString(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // With start position 0, rfind can match only at the beginning of the line, so the result is 0
    // for a prefix and npos for anything else.
    EXPECT_EQ(lines[i].rfind(expected[i].start, 0), 0u) << "node " << node << " line " << i << ": " << lines[i];
    for (const auto& [name, value] : expected[i].options) {
      EXPECT_EQ(OptionOf(lines[i], name), value) << "node " << node << " line " << i << " -" << name << ": " << lines[i];
    }
  }
}

// The thick commands of node n of a storage s1 whose partners are `partners`.
std::vector<Expected> ThickNode(size_t n, const std::string& partnerNames, const std::string& channels,
                                const std::string& priorities) {
  // The one name is used twice below: to add the device and to define the target that exposes it.
  const std::string target = Iqn("s1", n);
  // The order follows what each command names. The image s1.img is made before the header
  // s1_storage.lvdsk that points to it, and that header is then added. The second header,
  // s1.lvdsk, refers to imagefile<n>, and the add command names both. The target comes after the
  // device it lists. For node 2 the storage is imagefile2, while the paths are the same as on node
  // 1. The access rule is checked by its prefix alone.
  return {
      {"control Duplane", {{"CreateImage", "D:\\Pool\\s1.img"}, {"Size", "64"}}},
      {"control Duplane -CreateHeader:\"\"",
       {{"DeviceHeaderPath", "D:\\Pool\\s1_storage.lvdsk"}, {"Type", "Vorlanset"}, {"file", "D:\\Pool\\s1.img"},
        {"size", "64"}, {"asyncmode", "yes"}, {"CacheMode", "wb"}, {"psectorSize", "4096"}, {"sectorSize", "512"}}},
      {"add -header:", {{"header", "D:\\Pool\\s1_storage.lvdsk"}}},
      {"control Duplane -CreateHeader:\"\"",
       {{"DeviceHeaderPath", "D:\\Pool\\s1.lvdsk"}, {"Type", "Vorlanset_HA"}, {"file", "imagefile" + std::to_string(n)},
        {"Priority", priorities}, {"TargetName", partnerNames}, {"PartnerInterface", channels},
        {"IsAutoSynchEnabled", "1"}, {"AuthChapType", "#p1=none"}, {"SynchSessionsCount", "1"}}},
      {"add Duplane1 " + target,
       {{"module", "Du Plane"}, {"file", "D:\\Pool\\s1.lvdsk"}, {"storage", "imagefile" + std::to_string(n)},
        {"alias", "s1"}, {"CacheBlockExpiryPeriodMS", "0"}, {"AluaNodeGroupStates", ""}}},
      {"redefinetarget", {{"name", target}, {"alias", "s1"}, {"devices", "Duplane1"}}},
      {"acl -cmd:insert", {}},
  };
}

// A node's header lists the addresses of its partner, so callers pass the partner's number: node 1
// is expected to carry Channels(2). Only #p1 is written, which fits a pair of nodes.
std::string Channels(size_t n) {
  return "#p1=" + cluster_testing::SyncAddress(n) + ":sync:3260:1," + cluster_testing::HeartbeatAddress(n) +
         ":heartbeat:3260:1";
}

TEST_F(ClusteredStorageWizardPeers, TwoThickNodesGetTheirCommandsInOrderAndNode2IsFilledFromNode1) {
  StartNodes(2);
  ASSERT_EQ(Run(2), CreateClusterDialog::kCreated) << ::testing::PrintToString(Messages());
  // In the priorities #p0 stands for the node itself and #p1 for its partner. Node 1 has 0 and
  // node 2 has 1 in both lists, so node 1 reads "#p0=0;#p1=1" and node 2 the reverse.
  std::vector<Expected> first = ThickNode(1, "#p1=" + Iqn("s1", 2), Channels(2), "#p0=0;#p1=1");
  std::vector<Expected> second = ThickNode(2, "#p1=" + Iqn("s1", 1), Channels(1), "#p0=1;#p1=0");
  // The source is asked, after node 2 was built, to fill its partners from itself.
  first.push_back({"control Duplane1-id1", {{"SyncFromSource", Iqn("s1", 1)}, {"SynchType", "1"}}});
  // Node 1 is expected to have eight lines, the seven that build it and the synchronisation
  // request; node 2 has only its seven.
  ExpectLines(peers_->CreationLines(1), first, 1);
  ExpectLines(peers_->CreationLines(2), second, 2);
  ASSERT_EQ(state_.GetResultCount(), 2);
  std::string target;
  // Results are counted from 0, so index 1 is the second node. Only the target name is asked for.
  ASSERT_TRUE(state_.GetResult(1, nullptr, &target));
  EXPECT_EQ(target, Iqn("s1", 2));
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  // Both nodes carry one serial.
  const std::string serial = OptionOf(peers_->CreationLines(1)[4], "SerialId");
  // The length check keeps two empty values from passing as one shared serial.
  EXPECT_EQ(serial.size(), 36u);
  EXPECT_EQ(OptionOf(peers_->CreationLines(2)[4], "SerialId"), serial);
}

TEST_F(ClusteredStorageWizardPeers, ThreeThinNodesAddTheThirdAsPartnerOfTheFirst) {
  StartNodes(3);
  state_.SetThickProvisioning(false);
  state_.SetDeduplication(true);
  ASSERT_EQ(Run(3), CreateClusterDialog::kCreated) << ::testing::PrintToString(Messages());
  const std::vector<std::string> third = peers_->CreationLines(3);
  ASSERT_GE(third.size(), 4u) << ::testing::PrintToString(third);
  // The memory query has to come before the storage is created, since its answer can still stop
  // the run.
  EXPECT_EQ(third[0].rfind("control lsfs -QueryCacheInfo:\"\"", 0), 0u) << third[0];
  EXPECT_EQ(OptionOf(third[0], "StorageSize"), "64");
  EXPECT_EQ(OptionOf(third[0], "BlockSize"), "0");
  EXPECT_EQ(third[1].rfind("control lsfs -CreateStorage:\"\"", 0), 0u) << third[1];
  EXPECT_EQ(OptionOf(third[1], "storagePath"), "D:\\Pool\\s1.spsp");
  EXPECT_EQ(OptionOf(third[1], "DefferedCreation"), "yes");
  EXPECT_EQ(OptionOf(third[2], "Type"), "lsfs");
  EXPECT_EQ(OptionOf(third[2], "DataPath"), "D:\\Pool\\s1.spsp");
  EXPECT_EQ(OptionOf(third[2], "DeduplicationEnabled"), "yes");
  EXPECT_EQ(OptionOf(third[2], "VLun"), "0");
  // Here #p0 is node 3 itself, with #p1 and #p2 for nodes 1 and 2, as the target names below show.
  // The priority is thus the node number less one: 2, 0 and 1.
  EXPECT_EQ(OptionOf(third[4], "Priority"), "#p0=2;#p1=0;#p2=1");
  EXPECT_EQ(OptionOf(third[4], "TargetName"), "#p1=" + Iqn("s1", 1) + ";#p2=" + Iqn("s1", 2));
  EXPECT_EQ(OptionOf(third[4], "AuthChapType"), "#p1=none;#p2=none");
  EXPECT_EQ(third.back().rfind("acl -cmd:insert", 0), 0u) << "asked for no synchronisation itself: " << third.back();

  // Node 1: its own storage, then the partner, then its rule replaced.
  std::vector<std::string> first = peers_->CreationLines(1);
  // Node 1 is not built again for the third node; its existing device is extended by an AddPartner
  // command, which is picked out here from the rest of its lines.
  std::vector<std::string> partner;
  for (const std::string& line : first) {
    if (line.find("-AddPartner:") != std::string::npos) partner.push_back(line);
  }
  ASSERT_EQ(partner.size(), 1u);
  EXPECT_EQ(partner[0].rfind("control Duplane1-id1 -AddPartner:\"\"", 0), 0u) << partner[0];
  EXPECT_EQ(OptionOf(partner[0], "PartnerTargetName"), "#p1=" + Iqn("s1", 3) + ";#p2=" + Iqn("s1", 3));
  // The 2 is the same priority that node 3 gives itself as #p0 in its own header, so both sides
  // agree on it.
  EXPECT_EQ(OptionOf(partner[0], "Priority"), "#p1=2;#p2=2");
  EXPECT_EQ(OptionOf(partner[0], "PartnerIP"), "#p1=10.1.0.3:sync:3260:1,10.2.0.3:heartbeat:3260:1;"
                                               "#p2=10.1.0.3:sync:3260:1,10.2.0.3:heartbeat:3260:1");
  EXPECT_EQ(OptionOf(partner[0], "AuthChapType"), "#p1=none;#p2=none");
  size_t rules = 0;
  for (const std::string& line : first) rules += line.rfind("acl -cmd:insert", 0) == 0 ? 1 : 0;
  EXPECT_EQ(rules, 2u) << "made with the node, made again once the third node joined";
  EXPECT_EQ(peers_->peer(1).CountLines("control Duplane1-id1 -SyncFromSource:"), 2u) << "for node 2, then node 3";
  // The request that fills node 3 comes last, after the access rule has been made again.
  EXPECT_EQ(first.back().rfind("control Duplane1-id1 -SyncFromSource:", 0), 0u) << first.back();
  EXPECT_EQ(state_.GetResultCount(), 3);
  EXPECT_EQ(state_.GetServers().size(), 3u);
}

TEST_F(ClusteredStorageWizardPeers, AnUnconnectedServerStopsTheRunBeforeAnythingIsSent) {
  // Two nodes are started but only one is connected.
  StartNodes(2, 1);
  EXPECT_EQ(Run(2), CreateClusterDialog::kNothingMade);
  EXPECT_TRUE(peers_->CreationLines(1).empty()) << ::testing::PrintToString(peers_->CreationLines(1));
  // Even the reading of interfaces must not have begun, so the connection check comes before any
  // request of the run.
  EXPECT_EQ(peers_->peer(1).CountLines("list -what:\"interfaces\""), 0u);
  EXPECT_EQ(state_.GetResultCount(), 0);
}

// One server named twice would be made its own partner, its second storage refused only after
// the first was made: the run stops before anything is sent.
TEST_F(ClusteredStorageWizardPeers, AServerNamedTwiceStopsTheRunBeforeAnythingIsMade) {
  // The repeated server is adjacent to the first, away from the first, and present three times, so
  // a check that looks only at the first server or at pairs would fail a case.
  const std::vector<std::vector<size_t>> cases = {{1, 1}, {1, 2, 2}, {1, 1, 1}};
  for (const std::vector<size_t>& chosen : cases) {
    // New peers in each pass, so that lines from an earlier case cannot count against this one.
    // Two are enough, as the cases name only servers 1 and 2.
    StartNodes(2);
    std::vector<SharedPtr<Connection>> servers;
    for (const size_t n : chosen) servers.push_back(peers_->server(n));
    // The count taken here shows later that this pass added a message, and not that one from an
    // earlier case is being read again.
    const size_t before = Messages().size();
    CreateClusterDialog dialog(&servers, &state_, &nodes_, nullptr);
    dialog.DoModal();
    EXPECT_EQ(dialog.GetOutcome(), CreateClusterDialog::kNothingMade) << ::testing::PrintToString(chosen);
    for (size_t n = 1; n <= 2; ++n) {
      EXPECT_TRUE(peers_->CreationLines(n).empty()) << ::testing::PrintToString(peers_->CreationLines(n));
    }
    ASSERT_GT(Messages().size(), before);
    EXPECT_NE(Messages().back().find("is chosen more than once"), std::string::npos) << Messages().back();
    EXPECT_EQ(state_.GetResultCount(), 0);
  }
}

TEST_F(ClusteredStorageWizardPeers, AServerWithoutAStoragePoolFolderStopsTheRunBeforeAnythingIsMade) {
  StartNodes(2);
  // The folder is taken from the second server, so the empty list of node 1 shows that the folders
  // are checked before the first node is built.
  peers_->server(2)->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("");
  EXPECT_EQ(Run(2), CreateClusterDialog::kNothingMade);
  EXPECT_TRUE(peers_->CreationLines(1).empty());
  EXPECT_TRUE(Shown("names no storage pool folder")) << ::testing::PrintToString(Messages());
}

TEST_F(ClusteredStorageWizardPeers, ANameTooLongForATargetStopsTheRunBeforeAnythingIsMade) {
  StartNodes(2);
  // The name becomes part of the target name, and iSCSI allows 223 bytes for the whole of that.
  // The 200 characters leave too little room for the rest.
  state_.SetStorageName(std::string(200, 'n'));
  EXPECT_EQ(Run(2), CreateClusterDialog::kNothingMade);
  EXPECT_TRUE(peers_->CreationLines(1).empty()) << ::testing::PrintToString(peers_->CreationLines(1));
  EXPECT_TRUE(Shown("is no valid iSCSI name")) << ::testing::PrintToString(Messages());
}

TEST_F(ClusteredStorageWizardPeers, ARefusedTargetOnTheSecondNodeEndsTheRunWithTheFirstComplete) {
  StartNodes(2);
  peers_->peer(2).Reply(Match::kPrefix, "redefinetarget", PeerReply::Failure(400, "target refused"));
  EXPECT_EQ(Run(2), CreateClusterDialog::kStepFailed);
  // Seven is the full set that ThickNode lists. The synchronisation request would be an eighth,
  // and it is sent only after node 2 is built.
  EXPECT_EQ(peers_->CreationLines(1).size(), 7u) << "node 1 complete, no synchronisation asked";
  const std::vector<std::string> second = peers_->CreationLines(2);
  // The refused command is the last one, so the access rule that would follow it was not sent.
  EXPECT_EQ(second.back().rfind("redefinetarget", 0), 0u) << ::testing::PrintToString(second);
  for (size_t n = 1; n <= 2; ++n) {
    // Lines() is searched here and not CreationLines(), so that a removal is looked for in what
    // the peer recorded as a whole.
    for (const std::string& line : peers_->peer(n).Lines()) {
      EXPECT_EQ(line.find("remove"), std::string::npos) << "nothing is undone: " << line;
    }
  }
  EXPECT_TRUE(Shown("Storage creation failed. ")) << ::testing::PrintToString(Messages());
  // A result is recorded as its node is finished, so node 1 stays listed although the run failed.
  EXPECT_EQ(state_.GetResultCount(), 1);
}

TEST_F(ClusteredStorageWizardPeers, ANodeThatNeverReportsItsSynchronisationGetsTheWarningAndTheRunGoesOn) {
  StartNodes(2);
  // The reply itself succeeds, but its status never reaches a started synchronisation, so the
  // console keeps asking.
  peers_->peer(1).Reply(Match::kPrefix, "control Duplane1-id1 -SyncFromSource:",
                        PeerReply().Field("InitSynchronize", "Pending"));
  os::ManualClock clock;
  os::Event ended(os::EventReset::kManual, false);
  // Every pause passes at once: the run takes no real time.
  std::thread mover([&] {
    while (clock.AwaitSleepersUnless(1, ended)) clock.Advance(ClusterCreationSteps::kSynchronizationPauseMs);
  });
  int outcome;
  {
    // The override covers the whole run. The event is set before the join, or the join would not
    // return, and the thread is joined while the clock it uses still exists.
    os::ScopedClockOverride manual(clock);
    outcome = Run(2);
    ended.Set();
    mover.join();
  }
  EXPECT_EQ(outcome, CreateClusterDialog::kCreated);
  // The request is repeated up to 30 times in all. After that the run gives up on the
  // synchronisation only: the storage exists, so the outcome is still kCreated.
  EXPECT_EQ(peers_->peer(1).CountLines("control Duplane1-id1 -SyncFromSource:"), 30u);
  EXPECT_TRUE(Shown("Synchronization cannot be started because Nodes are not ready")) << ::testing::PrintToString(Messages());
}

TEST_F(ClusteredStorageWizardPeers, TooLittleMemoryForTheMetadataCacheStopsTheThinRun) {
  // Equal figures pass.
  StartNodes(2);
  state_.SetThickProvisioning(false);
  peers_->peer(1).Reply(Match::kPrefix, "control lsfs -QueryCacheInfo:",
                        PeerReply().Field("Query", "Completed").Field("SPCacheSize", "4096")
                            .Field("AvailMemorySize", "4096"));
  EXPECT_EQ(Run(2), CreateClusterDialog::kCreated) << ::testing::PrintToString(Messages());
  // The nodes answer in KB and the message speaks of MB: 2097152 / 1024 = 2048. The second case
  // gives 8589934592 MB, which is 2^33 and would not survive a 32-bit value. The third figure
  // exceeds even 64 bits and the fourth is empty; both must be reported as missing figures, not
  // taken as numbers.
  const struct {
    const char* needed;
    const char* available;
    const char* text;
  } cases[] = {
      {"2097152", "1048576", "required 2048 MB, available 1024 MB"},
      {"8796093022208", "1024", "required 8589934592 MB, available 1 MB"},
      {"99999999999999999999999", "1024", "named no memory figures"},
      {"2048", "", "named no memory figures"},
  };
  for (const auto& c : cases) {
    // The peers are replaced for each case, so the reply scripted for the last one is gone and the
    // new one has to be set afterwards.
    StartNodes(2);
    state_.SetThickProvisioning(false);
    peers_->peer(1).Reply(Match::kPrefix, "control lsfs -QueryCacheInfo:",
                          PeerReply().Field("Query", "Completed").Field("SPCacheSize", c.needed)
                              .Field("AvailMemorySize", c.available));
    EXPECT_EQ(Run(2), CreateClusterDialog::kStepFailed);
    EXPECT_TRUE(Shown(c.text)) << ::testing::PrintToString(Messages());
    // The query is already a step of the run, hence kStepFailed, yet no storage may have been
    // created after it.
    EXPECT_EQ(peers_->peer(1).CountLines("control lsfs -CreateStorage"), 0u);
  }
}

TEST_F(ClusteredStorageWizardPeers, AMirroredDeviceReplyWithoutAnIdFailsTheStep) {
  StartNodes(2);
  // A reply without fields, so there is no device id in it. The target command has to name the
  // device, which is why the run must stop before redefinetarget.
  peers_->peer(1).Reply(Match::kPrefix, "add Duplane", PeerReply());
  EXPECT_EQ(Run(2), CreateClusterDialog::kStepFailed);
  EXPECT_EQ(peers_->peer(1).CountLines("redefinetarget"), 0u);
  EXPECT_TRUE(Shown("named no id for the mirrored device")) << ::testing::PrintToString(Messages());
}

// The third server's interfaces are read with the others', before the first node is built.
TEST_F(ClusteredStorageWizardPeers, AThirdServerWhoseInterfacesCannotBeReadLeavesNothingMade) {
  StartNodes(3);
  // The fault sits on the last server, so the empty lists of nodes 1 and 2 show that the reading
  // is finished for all three before building starts.
  peers_->peer(3).CloseAt(Match::kPrefix, "list -what:\"interfaces\"", 1);
  EXPECT_EQ(Run(3), CreateClusterDialog::kNothingMade);
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_TRUE(peers_->CreationLines(n).empty()) << n << ": " << ::testing::PrintToString(peers_->CreationLines(n));
  }
  EXPECT_EQ(state_.GetResultCount(), 0);
}

// A server that does not answer the interface request: the box names it in its display form.
TEST_F(ClusteredStorageWizardPeers, AServerWhoseInterfacesCannotBeReadIsNamedAndStopsTheRun) {
  StartNodes(2);
  peers_->peer(2).CloseAt(Match::kPrefix, "list -what:\"interfaces\"", 1);
  // One map is handed to both calls and filled in place, with the addresses as keys. The state is
  // called directly here, without a dialog.
  InterfaceMap interfaces(new NetworkInterfaceAddresses());
  EXPECT_TRUE(state_.RequestNetworkInterfaces(peers_->server(1), interfaces));
  EXPECT_EQ(interfaces->count(cluster_testing::SyncAddress(1)), 1u);
  EXPECT_FALSE(state_.RequestNetworkInterfaces(peers_->server(2), interfaces));
  EXPECT_TRUE(Shown("Failed request interfaces from " + peers_->server(2)->GetHostID().GetValueText()))
      << ::testing::PrintToString(Messages());
}

}  // namespace

namespace {

// A state whose operation `failing` raises, as a fault inside the worker would.
class RaisingState : public ClusteredStorageState {
 public:
  enum class At { kInterfaces, kResult };
  explicit RaisingState(At at) : at_(at) {}
  // Other than in the kInterfaces case the real request is made, so the run gets on to building
  // nodes.
  bool RequestNetworkInterfaces(const SharedPtr<Connection>& server, const InterfaceMap& interfaces) override {
    if (at_ == At::kInterfaces) throw std::runtime_error("interfaces");
    return ClusteredStorageState::RequestNetworkInterfaces(server, interfaces);
  }
  // Raises whatever at_ is. In the kInterfaces case the run has ended before a result could be
  // added, so only kResult gets here.
  void AddResult(const SharedPtr<Connection>&, const std::string&) override { throw std::runtime_error("result"); }

 private:
  At at_;
};

TEST_F(ClusteredStorageWizardPeers, AnExceptionInTheWorkerEndsTheRunNotTheProcess) {
  // The outcome depends on how far the run came: a fault while reading interfaces leaves nothing
  // made, while the first result is added only after node 1 has received its commands.
  const struct {
    RaisingState::At at;
    int outcome;
  } cases[] = {
      {RaisingState::At::kInterfaces, CreateClusterDialog::kNothingMade},
      {RaisingState::At::kResult, CreateClusterDialog::kStepFailed},
  };
  for (const auto& c : cases) {
    StartNodes(2);
    // StartNodes prepares state_, and Run uses it too, so this separate state has to be given its
    // cluster, name and size by hand.
    RaisingState state(c.at);
    state.SetCluster(peers_->cluster());
    state.SetStorageName("s1");
    state.SetStorageSize(64);
    std::vector<SharedPtr<Connection>> servers = peers_->servers();
    CreateClusterDialog dialog(&servers, &state, &nodes_, nullptr);
    dialog.DoModal();
    EXPECT_EQ(dialog.GetOutcome(), c.outcome);
    // Both sides are compared as truth values: node 1 must have no creation lines in the first
    // case and must have some in the second.
    EXPECT_EQ(peers_->CreationLines(1).empty(), c.at == RaisingState::At::kInterfaces);
    EXPECT_TRUE(Shown("Unexpected error occurred. The storage creation stopped.")) << ::testing::PrintToString(Messages());
  }
}

// Node 2 goes away while its mirrored device is being made: the console's lost-connection
// handling runs, the run ends with its step failed, node 1 keeps what it has.
TEST_F(ClusteredStorageWizardPeers, ANodeLostInTheMiddleEndsTheRunAsAFailedStep) {
  StartNodes(2);
  peers_->peer(2).CloseAt(Match::kPrefix, "add Duplane", 1);
  EXPECT_EQ(Run(2), CreateClusterDialog::kStepFailed);
  EXPECT_NE(peers_->server(2)->GetState(), Connection::kConnected);
  // Node 1 has its seven building commands and no eighth, because the synchronisation waits for a
  // finished node 2.
  EXPECT_EQ(peers_->CreationLines(1).size(), 7u);
  EXPECT_EQ(peers_->peer(2).CountLines("redefinetarget"), 0u);
}

// Values the control wire cannot carry reach no server: the step says why and the run stops.
TEST_F(ClusteredStorageWizardPeers, AFolderTheWireCannotCarryIsRefusedUnsent) {
  StartNodes(2);
  // The quote would end a quoted option value early and the line break would end the command line.
  // The folder is not empty, so it passes the check made before the run and is refused only when
  // the first command is put together; hence kStepFailed with nothing sent.
  peers_->server(1)->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("D:\\Po\"ol\r\nlogoff");
  EXPECT_EQ(Run(2), CreateClusterDialog::kStepFailed);
  EXPECT_TRUE(peers_->CreationLines(1).empty()) << ::testing::PrintToString(peers_->CreationLines(1));
  EXPECT_EQ(peers_->server(1)->GetState(), Connection::kConnected) << "a refusal is no lost server";
  EXPECT_TRUE(Shown("Storage creation failed. ")) << ::testing::PrintToString(Messages());
}

}  // namespace
