// The replicator (node 1) stopped (its service stopped, or kill -9) half-way through a whole copy
// of its asynchronous replica, after it had taken the replica's newest snapshot into its
// journals as the copy's starting point; node 2 serves alone. Node 1, back and restored from
// node 2 with the journals it kept, copies the replica again before it ships a page to it: the
// replica ends with the mirror's data byte for byte and takes the snapshots that follow at their
// points. (Stopped in order, node 1 came back by a fast synchronisation, shipped its journals to
// the half-copied replica, which took them as the end of its copy and kept the old data beyond
// the copy's point for good.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/asynchronous_replica_fixture.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

// How node 1 goes during the copy.
enum class Stop { kOrderly, kKill };

struct CopyStopRow {
  const char* name;
  Stop stop;
};

void PrintTo(const CopyStopRow& row, std::ostream* out) { *out << row.name; }

class ReplicatorStoppedInTheReplicasCopyTest : public AsynchronousReplicaTest,
                                               public ::testing::WithParamInterface<CopyStopRow> {
 protected:
  // The replica's image holds the mirror's `chunk`.
  bool ReplicaHoldsChunk(uint64_t chunk) {
    const auto first = expected_.begin() + static_cast<std::ptrdiff_t>(chunk * kReplicaChunk);
    return ImageBytes(mirror_.ImagePath(kReplicaNode), chunk * kReplicaChunkBlocks, kReplicaChunk) ==
           std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(kReplicaChunk));
  }
  // Where `shown` first differs from `at_point`, a chunk at a time, and whether that chunk holds
  // the mirror's data of now instead (the snapshot taken after a later write).
  std::string Difference(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& at_point) {
    if (shown.size() != at_point.size()) {
      return "read " + std::to_string(shown.size()) + " of " + std::to_string(at_point.size()) + " bytes";
    }
    for (size_t chunk = 0; chunk * kReplicaChunk < shown.size(); ++chunk) {
      const auto offset = static_cast<std::ptrdiff_t>(chunk * kReplicaChunk);
      const auto end = offset + static_cast<std::ptrdiff_t>(kReplicaChunk);
      if (std::equal(shown.begin() + offset, shown.begin() + end, at_point.begin() + offset)) continue;
      const bool now = std::equal(shown.begin() + offset, shown.begin() + end, expected_.begin() + offset);
      return "chunk " + std::to_string(chunk) + " differs first" +
             (now ? ", holding the data written after the snapshot" : ", holding neither copy");
    }
    return "equal";
  }
  // The replica's snapshot `id` mounted and read as a console's initiator would, a chunk a command.
  std::vector<uint8_t> MountedReplicaSnapshot(const std::string& id) {
    const std::string mounted = mirror_.Line(
        kReplicaNode, "control mirror -MountSnapshot:\"" + id + "\" -TargetName:\"" + kReplicaPointTarget + "\"");
    EXPECT_NE(mounted.find("Completed"), std::string::npos) << mounted << Output();
    IscsiContext point = ReplicaPoint(kReplicaPointTarget);
    std::vector<uint8_t> shown;
    for (uint64_t chunk = 0; point && chunk < kReplicaImageMib; ++chunk) {
      const std::vector<uint8_t> part = ReadThrough(point.get(), chunk * kReplicaChunkBlocks, kReplicaChunk);
      shown.insert(shown.end(), part.begin(), part.end());
    }
    return shown;
  }
};

TEST_P(ReplicatorStoppedInTheReplicasCopyTest, TheReplicaIsCopiedAgainBeforeAnyPageAndEndsLevel) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 80)));
  ASSERT_TRUE(Replicated()) << Output();
  ASSERT_TRUE(Eventually([&] { return !ReplicaSnapshot("Synchronization complete").empty(); }))
      << "the first copy's snapshot did not reach the replica" << SnapshotLists();
  // Away, the replica misses a write no journal page holds: it is to be copied whole once back,
  // and until that copy ends it holds older data than the mirror after the first chunk.
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(8 * kReplicaChunk, 81)));
  for (uint64_t chunk = 9; chunk < kReplicaImageMib; ++chunk) {
    ASSERT_NO_FATAL_FAILURE(Write(chunk * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 82 + chunk)));
  }
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  // The copy goes in block order, after node 1 took its starting point: once the replica holds
  // the mirror's second chunk, the copy is on its way through the image.
  ASSERT_TRUE(Eventually([&] { return ReplicaHoldsChunk(1); })) << "node 1 never began the replica's whole copy"
                                                                << Output();
  if (GetParam().stop == Stop::kOrderly) {
    ASSERT_EQ(mirror_.nodes().Stop(1), 0) << Output();
  } else {
    mirror_.nodes().Kill(1);
  }
  ASSERT_FALSE(ReplicaHoldsChunk(kReplicaImageMib - 1)) << "the replica's copy ended before node 1 went" << Output();

  // Node 2 serves alone; back, node 1 is restored from it with the journals it kept.
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  ASSERT_NO_FATAL_FAILURE(Write(3 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 2, 99)));
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
      << "node 1 did not come in step again" << Output();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Write(5 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 2, 100)));
  ASSERT_TRUE(Replicated()) << "the replica does not hold the mirror's data" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));

  // A snapshot taken from then on shows its point in time at the replica.
  const std::vector<uint8_t> at_point = expected_;
  const std::string taken = TakeSnapshot("after-the-copy");
  ASSERT_NE(taken.find("CreateSnapshot="), std::string::npos) << taken << Output();
  // A loaded node answers "Pending" and takes the point after its reply: the later write waits
  // until node 1 lists the snapshot made, or it would belong to the point.
  ASSERT_TRUE(Eventually([&] { return !SnapshotOn(1, "after-the-copy", SnapshotListed::kMade).empty(); }))
      << taken << SnapshotLists() << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 101)));
  ASSERT_TRUE(Replicated()) << Output();
  std::string id;
  ASSERT_TRUE(Eventually([&] { return !(id = ReplicaSnapshot("after-the-copy")).empty(); }))
      << SnapshotLists() << Output();
  const std::vector<uint8_t> shown = MountedReplicaSnapshot(id);
  EXPECT_TRUE(shown == at_point) << "the replica's snapshot does not show its point in time: "
                                 << Difference(shown, at_point) << SnapshotLists() << Output();
}

INSTANTIATE_TEST_SUITE_P(HalfWay, ReplicatorStoppedInTheReplicasCopyTest,
                         ::testing::Values(CopyStopRow{"Orderly", Stop::kOrderly}, CopyStopRow{"Killed", Stop::kKill}),
                         [](const ::testing::TestParamInfo<CopyStopRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace duplane::e2e
