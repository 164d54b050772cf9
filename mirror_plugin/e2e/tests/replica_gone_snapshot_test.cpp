// A snapshot taken at the replicator right after its asynchronous replica was killed (kill -9),
// once node 1's initiator knows that its sessions to the replica have lost their connection:
// the snapshot's section is entered without the replica rather than held for the whole send
// time-out by an entry message that the initiator keeps for a login that does not come. The
// replica, back, takes the snapshot through its replicator's shipping.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "mirror_plugin/e2e/tests/asynchronous_replica_fixture.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

// Node 1's line for a section's message to a partner that failed: one to the replica whose
// session logs in again fails only once the send time-out is out.
constexpr char kFailedSectionMessage[] = "SendDistributedCriticalSectionEnterLeaveCommand: EXITing with failure";

class ReplicaGoneSnapshotTest : public AsynchronousReplicaTest {
 protected:
  // How often node 1's initiator log says `what` of a session to the replica.
  size_t ReplicaSessionLines(const std::string& what) {
    std::ifstream file(mirror_.nodes().node(1).data_folder + "/initiator/initiator.log");
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Occurrences(log, "session to '" + MirrorNodes::TargetOf(kReplicaNode) + "' at " +
                                test_support::StorageNodes::AddressOf(kReplicaNode) + ":3260 " + what);
  }
  // The snapshot `name` taken at node 1, its task followed to its end: the last answer.
  std::string TakeSnapshotToItsEnd(const std::string& name) {
    std::string answer = TakeSnapshot(name);
    const std::string pending = "Pending: cmdId=";
    const size_t at = answer.find(pending);
    if (at == std::string::npos) return answer;
    const std::string id = answer.substr(at + pending.size(), answer.find_first_of("\r\n", at) - at - pending.size());
    Eventually([&] {
      answer = mirror_.Line(1, "control mirror -GetCreateSnapshotCmdStatus:\"\" -CmdId:\"" + id + "\"");
      return answer.find("Pending") == std::string::npos;
    });
    return answer;
  }
};

TEST_F(ReplicaGoneSnapshotTest, ASnapshotRightAfterTheReplicasKillWaitsOutNoCommandToIt) {
  // Node 2's first copy over: no section of its own waits for the replica meanwhile.
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 110)));
  ASSERT_TRUE(Replicated()) << Output();
  const size_t lost_before = ReplicaSessionLines("lost its connection");
  const size_t sessions = ReplicaSessionLines("logged in") - lost_before;
  ASSERT_GT(sessions, 0u) << "node 1 has no session to the replica";
  const size_t failed_before = Occurrences(mirror_.LogTail(1, 1 << 24), kFailedSectionMessage);
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_TRUE(Eventually([&] { return ReplicaSessionLines("lost its connection") == lost_before + sessions; }))
      << "node 1's initiator did not see its sessions to the replica lost" << Output();
  const std::string taken = TakeSnapshotToItsEnd("right-after");
  ASSERT_NE(taken.find("Completed"), std::string::npos) << taken << Output();
  // No section message to the replica failed before the snapshot's end: none was waited out.
  EXPECT_EQ(Occurrences(mirror_.LogTail(1, 1 << 24), kFailedSectionMessage), failed_before)
      << "the snapshot waited out a command to the replica" << Output();

  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return !ReplicaSnapshot("right-after").empty(); }))
      << "the snapshot did not reach the replica" << SnapshotLists() << Output();
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 111)));
  ASSERT_TRUE(Replicated()) << Output();
}

}  // namespace
}  // namespace duplane::e2e
