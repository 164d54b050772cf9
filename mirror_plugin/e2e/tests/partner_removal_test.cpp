// The administrator removes a node from a three-node mirror while the node to be removed is
// stopped: frozen (SIGSTOP, a hung host) or killed. Node 2 takes its part of the removal, which
// ends the removed node's links and so waits out what they had in flight; node 1 must still hear
// its answer and report the removal done. Two administrators remove it at nodes 1 and 2 at once:
// each node takes the other's request while it waits for the answer to its own, and both report
// it done, whether node 3 runs or is stopped, and a client's writes through node 1 meanwhile
// stay with both. Node 1 stopped right after its answer comes back in step with node 2. Each
// time the two that remain list each other alone and stay one mirror that serves writes. A
// stopped node added back at once after its removal, while its old links may still end, comes
// back in step with both once it is started again or continued. A client writing through node 1 while node 3 is
// removed leaves node 2 in step all along.
#include <gtest/gtest.h>


#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kRemovalImageMib = 8;
constexpr std::chrono::seconds kRemovalStepLimit{120};
// Where a client writes while a node is out of the mirror: past the verifying writer's slots.
constexpr uint64_t kMissedBlock = 8192;

// How the removed node stands while it is removed.
enum class Stopped { kFrozen, kKilled };
struct Removal {
  const char* name;
  Stopped how;
};

void PrintTo(const Removal& removal, std::ostream* out) { *out << removal.name; }

class PartnerRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kRemovalImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  }
  // A rare failure's cause lies in lines long before the tails that NodeLogs shows.
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  static std::string RemovalOf(size_t removed) {
    return std::string("control ") + MirrorNodes::kDeviceName + " -RemovePartner:\"" + MirrorNodes::TargetOf(removed) +
           "\"";
  }
  // Node `n`'s partners as its description lists them, its own name left out.
  std::vector<std::string> PartnersOf(size_t n) {
    std::vector<std::string> names;
    const std::string count = mirror_.DescriptionValue(n, "ha_partner_nodes_count");
    for (int k = 1; k <= (count.empty() ? 0 : std::stoi(count)); ++k) {
      names.push_back(mirror_.DescriptionValue(n, "ha_partner_node" + std::to_string(k) + "_target_name"));
    }
    return names;
  }
  // Nodes 1 and 2 list each other alone, stay in step and serve: what node 1 writes reads back
  // through node 2.
  void ExpectTheRemainingPairOneMirror() {
    EXPECT_EQ(PartnersOf(1), std::vector<std::string>{MirrorNodes::TargetOf(2)}) << NodeLogs(mirror_);
    EXPECT_EQ(PartnersOf(2), std::vector<std::string>{MirrorNodes::TargetOf(1)}) << NodeLogs(mirror_);
    std::string error;
    ASSERT_TRUE(mirror_.WaitInStep({1, 2}, kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing({1, 2}, kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
    IscsiContext writer = ServingSession(mirror_, 1, "iqn.2026-12.local.client:after-removal-1");
    IscsiContext reader = ServingSession(mirror_, 2, "iqn.2026-12.local.client:after-removal-2");
    ASSERT_TRUE(writer && reader) << NodeLogs(mirror_);
    std::vector<uint8_t> data = RandomBytes(64 * 1024, 37);
    ASSERT_TRUE(WriteThrough(writer.get(), 2048, data)) << NodeLogs(mirror_);
    EXPECT_EQ(ReadThrough(reader.get(), 2048, data.size()), data) << NodeLogs(mirror_);
  }

  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

class StoppedNodeRemovalTest : public PartnerRemovalTest, public ::testing::WithParamInterface<Removal> {
 protected:
  // Node 3 frozen or killed, as the row has it.
  void StopNode3() {
    if (GetParam().how == Stopped::kFrozen) {
      ASSERT_TRUE(test_support::FreezeChild(mirror_.nodes().node(3).process.pid()));
    } else {
      mirror_.nodes().Kill(3);
    }
  }
  void ThawNode3() {
    if (GetParam().how == Stopped::kFrozen) {
      ASSERT_TRUE(test_support::ThawChild(mirror_.nodes().node(3).process.pid()));
    }
  }
};

TEST_P(StoppedNodeRemovalTest, TheRemovalOfAStoppedNodeIsDoneAndTheOtherTwoStayOneMirror) {
  StopNode3();
  const std::string reply = mirror_.Line(1, RemovalOf(3));
  ThawNode3();
  EXPECT_NE(reply.find("RemovePartner=Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  ExpectTheRemainingPairOneMirror();
}

// Both nodes decide about the stopped node while each takes the other's request: neither
// waits for the other until the time-outs. A client writes through node 1 all along, and every
// write it was told of stays with both nodes.
TEST_P(StoppedNodeRemovalTest, TheSameRemovalOfAStoppedNodeAtTwoNodesAtOnceIsDoneAtBoth) {
  std::string error;
  std::unique_ptr<CLVSocket> at_1 = mirror_.Connect(1, &error), at_2 = mirror_.Connect(2, &error);
  ASSERT_TRUE(at_1 && at_2) << error;
  VerifyingWriter writer(mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  StopNode3();
  std::string reply_1;
  std::thread removing_at_1([&] { reply_1 = MirrorNodes::LineOn(*at_1, RemovalOf(3)); });
  const std::string reply_2 = MirrorNodes::LineOn(*at_2, RemovalOf(3));
  removing_at_1.join();
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  writer.Stop();
  ThawNode3();
  EXPECT_NE(reply_1.find("RemovePartner=Completed"), std::string::npos) << reply_1 << NodeLogs(mirror_);
  EXPECT_NE(reply_2.find("RemovePartner=Completed"), std::string::npos) << reply_2 << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitInStep({1, 2}, kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  EXPECT_EQ(writer.Verify(1), "") << NodeLogs(mirror_);
  EXPECT_EQ(writer.Verify(2), "") << NodeLogs(mirror_);
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, kRemovalImageMib << 20) ==
              ImageBytes(mirror_.ImagePath(2), 0, kRemovalImageMib << 20))
      << "the images of nodes 1 and 2 differ";
  ExpectTheRemainingPairOneMirror();
}

// The service of node 1 is stopped as soon as node 1 has answered: the end of the removed node's
// links still runs then. Node 1 leaves the mirror as a stopping node does, and back it finds node
// 2 serving and comes in step with it (a stop that first waited for that end with node 1's
// partner links already closed had node 1 decide about node 2 as an active node, tell it to
// stop and then go: neither node served).
TEST_P(StoppedNodeRemovalTest, ANodeStoppedRightAfterTheRemovalComesBackInStepWithTheOther) {
  StopNode3();
  const std::string reply = mirror_.Line(1, RemovalOf(3));
  EXPECT_NE(reply.find("RemovePartner=Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  EXPECT_EQ(mirror_.nodes().Stop(1), 0) << NodeLogs(mirror_);
  ThawNode3();
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ExpectTheRemainingPairOneMirror();
}

// A client writes through node 1 while node 3 is removed: node 2, which takes its part of the
// removal, may drop node 3 before node 1 does, and node 1's notice that node 3 missed a write then
// names a node that node 2 no longer lists. Node 2 stays in step all along: refused, that notice
// had node 1 shut node 2 down, and node 1 served alone until node 2 was synchronized again.
// Only node 1's lines from the writer's start count: a node that comes in step during the set-up
// tells its partners it is out each time it asks for its copy, and node 1 logs that notice alike
// (node 2 asks late and more than once when its link to node 3 is slow to come up).
TEST_P(StoppedNodeRemovalTest, TheRemovalOfAStoppedNodeWhileAClientWritesShutsNoOtherNodeDown) {
  const size_t logged_before_the_writes = mirror_.LogTail(1, std::string::npos).size();
  VerifyingWriter writer(mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  StopNode3();
  const std::string reply = mirror_.Line(1, RemovalOf(3));
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  writer.Stop();
  ThawNode3();
  EXPECT_NE(reply.find("RemovePartner=Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  const std::string shut_down = "The partner node '" + MirrorNodes::TargetOf(2) + "' is shut down";
  EXPECT_EQ(Occurrences(mirror_.LogTail(1, std::string::npos).substr(logged_before_the_writes), shut_down), 0u)
      << NodeLogs(mirror_);
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep({1, 2}, kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  EXPECT_EQ(writer.Verify(1), "") << NodeLogs(mirror_);
  EXPECT_EQ(writer.Verify(2), "") << NodeLogs(mirror_);
  ExpectTheRemainingPairOneMirror();
}


// The two requests meet: each node's goes on past its own checks while it shuts node 3 down, a
// round trip to node 3, before it asks the other node.
TEST_F(PartnerRemovalTest, TheSameRemovalAtTwoNodesAtOnceIsDoneAtBoth) {
  std::string error;
  std::unique_ptr<CLVSocket> at_1 = mirror_.Connect(1, &error), at_2 = mirror_.Connect(2, &error);
  ASSERT_TRUE(at_1 && at_2) << error;
  std::string reply_1;
  std::thread removing_at_1([&] { reply_1 = MirrorNodes::LineOn(*at_1, RemovalOf(3)); });
  const std::string reply_2 = MirrorNodes::LineOn(*at_2, RemovalOf(3));
  removing_at_1.join();
  EXPECT_NE(reply_1.find("RemovePartner=Completed"), std::string::npos) << reply_1 << NodeLogs(mirror_);
  EXPECT_NE(reply_2.find("RemovePartner=Completed"), std::string::npos) << reply_2 << NodeLogs(mirror_);
  ExpectTheRemainingPairOneMirror();
}

// The administrator adds a stopped node back at once after its removal, while the end of its
// old links may still run: started again (killed) or continued (frozen: it finds the removal's
// notice and then the addition waiting), the three are one mirror again, and every write a
// client was told of meanwhile is on all three.
TEST_P(StoppedNodeRemovalTest, AStoppedNodeRemovedAndAddedBackAtOnceComesBackInStepWithTheOthers) {
  VerifyingWriter writer(mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  StopNode3();
  const std::string reply = mirror_.Line(1, RemovalOf(3));
  ASSERT_NE(reply.find("RemovePartner=Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  mirror_.SetJoiningNode(3);
  std::string error;
  ASSERT_TRUE(mirror_.AddJoiningNode(&error)) << error << NodeLogs(mirror_);
  if (GetParam().how == Stopped::kFrozen) {
    ThawNode3();
  } else {
    ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
  }
  // Node 3 kept its header, with a secret for node 2 that node 2 dropped at the removal: the
  // administrator pairs the two anew (node 1, paired by the addition, introduced them with a new
  // one, which node 3, holding its own, does not take).
  ASSERT_TRUE(mirror_.PairAgain(2, 3, &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitInStep(kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(writer.WaitForAcknowledged(5, kRemovalStepLimit)) << NodeLogs(mirror_);
  writer.Stop();
  ASSERT_TRUE(mirror_.WaitInStep(kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, kRemovalImageMib << 20);
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(writer.Verify(n), "") << "node " << n << NodeLogs(mirror_);
    EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, kRemovalImageMib << 20) == first)
        << "the images of nodes 1 and " << n << " differ";
  }
}

// Node 3 is frozen while in step, removed, written around through node 1 and added back while
// still frozen, then continued. Its own record still says it is in step: it passes over the
// removal's notice, which came after a silence past the loss time, and was told of nothing
// else. But it lacks the writes made while it was out, which nobody marked for it, so its
// partners take it back only by a whole copy, never on its word: once all three report in step
// the blocks written meanwhile read back through node 3. Taken at its word, node 3 served its
// old blocks as in step.
TEST_F(PartnerRemovalTest, AFrozenNodeRemovedAndAddedBackIsNotTakenInStepOnItsOwnWord) {
  const pid_t node3 = mirror_.nodes().node(3).process.pid();
  ASSERT_TRUE(test_support::FreezeChild(node3));
  struct Continue {
    pid_t pid;
    ~Continue() { test_support::ThawChild(pid); }
  } continued{node3};
  const std::string reply = mirror_.Line(1, RemovalOf(3));
  ASSERT_NE(reply.find("RemovePartner=Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  std::vector<uint8_t> missed = RandomBytes(256 * 1024, 41);
  {
    IscsiContext writer = ServingSession(mirror_, 1, "iqn.2026-12.local.client:while-removed");
    ASSERT_TRUE(writer) << NodeLogs(mirror_);
    ASSERT_TRUE(WriteThrough(writer.get(), kMissedBlock, missed)) << NodeLogs(mirror_);
  }
  mirror_.SetJoiningNode(3);
  std::string error;
  ASSERT_TRUE(mirror_.AddJoiningNode(&error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(test_support::ThawChild(node3));
  ASSERT_TRUE(mirror_.PairAgain(2, 3, &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitInStep(kRemovalStepLimit, &error)) << error << NodeLogs(mirror_);
  IscsiContext reader = ServingSession(mirror_, 3, "iqn.2026-12.local.client:after-re-addition");
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(reader.get(), kMissedBlock, missed.size()), missed)
      << "node 3 serves in step without the writes made while it was removed" << NodeLogs(mirror_);
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(3), 0, kRemovalImageMib << 20) ==
              ImageBytes(mirror_.ImagePath(1), 0, kRemovalImageMib << 20))
      << "the images of nodes 1 and 3 differ";
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedNodeRemovalTest,
                         ::testing::Values(Removal{"Frozen", Stopped::kFrozen}, Removal{"Killed", Stopped::kKilled}),
                         [](const ::testing::TestParamInfo<Removal>& removal) {
                           return std::string(removal.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
