// kill -9 of a node while node 1 ships writes to the asynchronous replica: the replica, or node 1
// itself, is killed as soon as node 1 is seen sending. Started again on its folder, the mirror
// comes back by itself (no request from the test) and the replica ends with every acknowledged
// write, equal to node 2. Over journals and over storage snapshots alike.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "mirror_plugin/e2e/tests/asynchronous_replica_fixture.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"

namespace duplane::e2e {
namespace {

struct ShippingKill {
  size_t killed;
  MirrorNodes::SynchronousStorage storage;
};
std::string NameOf(const ShippingKill& row) {
  return std::string(row.killed == 1 ? "TheReplicator" : "TheReplica") +
         (row.storage == MirrorNodes::SynchronousStorage::kSnapshots ? "OverSnapshots" : "OverJournals");
}
void PrintTo(const ShippingKill& row, std::ostream* out) { *out << NameOf(row); }

class ShippingKillTest : public AsynchronousReplicaTest,
                         public ::testing::WithParamInterface<ShippingKill> {
 protected:
  ShippingKillTest() { synchronous_ = GetParam().storage; }
  bool OverSnapshots() const { return synchronous_ == MirrorNodes::SynchronousStorage::kSnapshots; }
};

TEST_P(ShippingKillTest, TheReplicaComesBackWithEveryWriteByItself) {
  const size_t killed = GetParam().killed;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 40)));
  if (OverSnapshots()) {
    ASSERT_NE(TakeSnapshot("first").find("CreateSnapshot="), std::string::npos) << Output();
  }
  ASSERT_TRUE(Replicated()) << Output();

  // Writes (and, over snapshots, a snapshot of each) until node 1 is seen sending them: the
  // kill follows at once, while the transfer is under way.
  std::string newest;
  // A round already under way when the loop begins ships nothing of it: the kill waits for one
  // after the first write (over snapshots, after the first snapshot taken here).
  const auto shipping = [&](uint32_t round) {
    return round > 0 && (!OverSnapshots() || !newest.empty()) &&
           mirror_.DescriptionValue(1, "ha_tracker_status") == "1";
  };
  for (uint32_t round = 0; !shipping(round); ++round) {
    ASSERT_LT(round, 200u) << "node 1 was never seen shipping" << Output();
    ASSERT_NO_FATAL_FAILURE(
        Write((1 + round % 12) * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 41 + round)));
    // A snapshot asked for while the last one is still being taken is refused. One asked for
    // is listed with its id while node 1 still takes it, and a kill then ends the creation
    // without it on node 1, so nothing ships it: it is the newest once node 1 lists it made.
    if (OverSnapshots()) {
      const std::string name = "round " + std::to_string(round);
      if (TakeSnapshot(name).find("Failed") != std::string::npos) continue;
      ASSERT_TRUE(Eventually([&] { return !SnapshotOn(1, name, SnapshotListed::kMade).empty(); }))
          << SnapshotLists() << Output();
      newest = name;
    }
  }
  mirror_.nodes().Kill(killed);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(killed, &error)) << error;
  if (killed == 1) {
    ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
        << "node 1 did not come in step again" << Output();
    ASSERT_NO_FATAL_FAILURE(Connect());
  }
  if (OverSnapshots()) {
    ASSERT_FALSE(newest.empty()) << "node 1 took no snapshot" << Output();
    ASSERT_TRUE(Eventually([&] { return !ReplicaSnapshot(newest).empty(); }))
        << SnapshotLists() << Output();
  } else {
    ASSERT_NO_FATAL_FAILURE(Write(13 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 40)));
  }
  ASSERT_TRUE(Replicated()) << "the replica did not come back with every write" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));
}

INSTANTIATE_TEST_SUITE_P(
    KilledDuringShipping, ShippingKillTest,
    ::testing::Values(ShippingKill{kReplicaNode, MirrorNodes::SynchronousStorage::kJournals},
                      ShippingKill{1, MirrorNodes::SynchronousStorage::kJournals},
                      ShippingKill{kReplicaNode, MirrorNodes::SynchronousStorage::kSnapshots},
                      ShippingKill{1, MirrorNodes::SynchronousStorage::kSnapshots}),
    [](const ::testing::TestParamInfo<ShippingKill>& row) { return NameOf(row.param); });

}  // namespace
}  // namespace duplane::e2e
