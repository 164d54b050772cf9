// A replica whose storage keeps snapshots of its own, fed by a replicator that keeps journals:
// the shipped pages go straight into the replica's storage and are counted there, so that a
// round (also after the replica started again) resumes at the page it holds; a journal's
// snapshot becomes a storage snapshot that holds the data of its point in time; the replica
// keeps its newest snapshot, which the next round continues from; and a suspended replica
// refuses pages rather than drop what its replicator then counts delivered.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"

namespace duplane {
namespace {

using testing::LoopbackReplica;

class TrackerStorageSnapshotsTest : public testing::ReplicationPairFixture {
 protected:
  TrackerStorageSnapshotsTest() { replica_keeps_snapshots_ = true; }
  ReplicationPartner* Link() override {
    link_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    return link_.get();
  }
  uint64_t ReplicaPages() {
    JournalPagesQuery query;
    EXPECT_EQ(replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false), 0u);
    return query.pages;
  }
  std::vector<ReplicaSnapshotRecord> ReplicaSnapshots() {
    std::vector<ReplicaSnapshotRecord> list;
    EXPECT_EQ(replica_storage_->ListSnapshots(&list), 0u);
    return list;
  }
  static std::vector<uint8_t> Filled(uint8_t fill) {
    return std::vector<uint8_t>(kDeviceSectors * testing::ImageFileStorage::kSector, fill);
  }

  std::unique_ptr<LoopbackReplica> link_;
};

TEST_F(TrackerStorageSnapshotsTest, PagesGoIntoTheStorageAndASealedJournalBecomesItsSnapshot) {
  // The replica keeps no journal of its own.
  EXPECT_EQ(replica_.JournalCount(), 0u);
  WritePages(3, 0x42);
  ReplicationState state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(link_->pages_begun, 3);
  EXPECT_EQ(ReplicaPages(), 3u);
  EXPECT_TRUE(replica_storage_->Contents() == Filled(0x42));

  WritePages(2, 0x43);
  const uint8_t id[8] = {5, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", "the fifth"), 0u);
  state = RunRound();
  EXPECT_EQ(link_->pages_begun, 5);
  EXPECT_EQ(state.last_replicated, 1767225900u);
  std::vector<ReplicaSnapshotRecord> held = ReplicaSnapshots();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].sync_id, 5u);
  EXPECT_EQ(held[0].type, 1u);
  EXPECT_EQ(held[0].time, 1767225900u);
  EXPECT_EQ(held[0].name, "five");
  EXPECT_EQ(held[0].description, "the fifth");
  EXPECT_TRUE(replica_storage_->SnapshotContents(held[0].internal_id) == Filled(0x43));
  // The count starts again with the snapshot.
  EXPECT_EQ(ReplicaPages(), 0u);

  // The next round continues after the replica's newest snapshot; the snapshot keeps its point.
  WritePages(1, 0x44);
  state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(link_->pages_begun, 6);
  EXPECT_EQ(ReplicaPages(), 1u);
  EXPECT_TRUE(replica_storage_->Contents() == Filled(0x44));
  EXPECT_TRUE(replica_storage_->SnapshotContents(held[0].internal_id) == Filled(0x43));

  // The replica lists its newest snapshot as the one it still needs, and keeps it.
  std::vector<journal::JournalHeader> needed;
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kListSnapshots, 0, &needed, false), 0u);
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0].seal_id[0], 5u);
  EXPECT_EQ(replica_.DeleteSnapshots(id, sizeof id), tracker_error::kLogCantDelete);
  EXPECT_EQ(replica_.DeleteStorageSnapshotsExcept(1, {}), 0u);
  EXPECT_EQ(ReplicaSnapshots().size(), 1u);
  // A journal-keeping tracker has no storage snapshots to delete.
  EXPECT_EQ(replicator_.DeleteStorageSnapshotsExcept(1, {}), tracker_error::kLogStateInvalid);
}

TEST_F(TrackerStorageSnapshotsTest, AReplicaStartedAgainResumesAtThePageItHolds) {
  WritePages(3, 0x51);
  ASSERT_EQ(RunRound().status, 2);
  ASSERT_EQ(replica_.Deinitialize(), 0u);
  ASSERT_EQ(replica_.Initialize(ReplicaSetup()), 0u);
  EXPECT_EQ(ReplicaPages(), 3u);
  WritePages(1, 0x52);
  EXPECT_EQ(RunRound().status, 2);
  // Only the page the replica did not hold went again.
  EXPECT_EQ(link_->pages_begun, 4);
  EXPECT_EQ(ReplicaPages(), 4u);
  EXPECT_TRUE(replica_storage_->Contents() == Filled(0x52));
}

TEST_F(TrackerStorageSnapshotsTest, ASuspendedReplicaRefusesPagesWhichTheReplicatorSendsAgainLater) {
  ASSERT_EQ(replica_.Suspend(), 0u);
  WritePages(2, 0x61);
  const uint8_t id[8] = {6, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767226000, "six", "the sixth"), 0u);
  RunRound();
  // Refused, not dropped: no page is counted, and no snapshot stands for a point the storage lacks.
  EXPECT_EQ(ReplicaPages(), 0u);
  EXPECT_TRUE(ReplicaSnapshots().empty());
  EXPECT_TRUE(replica_storage_->Contents() == Filled(0));
  ASSERT_EQ(replica_.Resume(), 0u);
  EXPECT_EQ(RunRound().status, 2);
  const std::vector<ReplicaSnapshotRecord> held = ReplicaSnapshots();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_TRUE(replica_storage_->SnapshotContents(held[0].internal_id) == Filled(0x61));
}

}  // namespace
}  // namespace duplane
