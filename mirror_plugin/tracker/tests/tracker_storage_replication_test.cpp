// A replicator whose storage keeps snapshots of its own and its replica over such a storage: the
// replicator keeps no journal; a round sends the blocks that changed between the replica's newest
// snapshot and the next one, read from that snapshot, and the replica takes the same snapshot
// with the data of its point in time. A round that fails part-way goes on at the piece that
// failed; a difference that could not be read starts again; a suspension or a stop cancels the
// difference query; and the transfer size adapts to the link within its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"

namespace duplane {
namespace {

using testing::ImageFileStorage;
using testing::ForwardingReplica;
using testing::LoopbackReplica;

constexpr uint32_t kBlock = ImageFileStorage::kDiffBlock;
constexpr uint64_t kBlockSectors = kBlock / ImageFileStorage::kSector;

// The replica's side, every block write of which takes `per_write_ms` of the injectable clock.
class TimedReplica final : public ForwardingReplica {
 public:
  TimedReplica(LoopbackReplica& replica, os::ManualClock& clock)
      : ForwardingReplica(replica), clock_(clock) {}
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    ++snapshots_asked;
    if (fail_snapshots) return 1627;
    return ForwardingReplica::CreateSnapshot(name, description, sync_id, type, time);
  }
  uint32_t WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                       uint32_t length) override {
    clock_.Advance(per_write_ms);
    return ForwardingReplica::WriteBlocks(first_lba, sectors, data, length);
  }

  uint64_t per_write_ms = 0;
  bool fail_snapshots = false;
  int snapshots_asked = 0;

 private:
  os::ManualClock& clock_;
};

class TrackerStorageReplicationTest : public testing::ReplicationPairFixture {
 protected:
  TrackerStorageReplicationTest() {
    replica_keeps_snapshots_ = true;
    replicator_keeps_snapshots_ = true;
  }
  ReplicationPartner* Link() override {
    loopback_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    link_ = std::make_unique<TimedReplica>(*loopback_, clock_);
    return link_.get();
  }
  // Writes `blocks` blocks of `fill` from block `first` on into the replicator's storage.
  void Write(uint64_t first, uint64_t blocks, uint8_t fill) {
    std::vector<uint8_t> data(blocks * kBlock, fill);
    uint8_t status = 0;
    ASSERT_EQ(storage_->Transfer(first * kBlockSectors, static_cast<uint32_t>(blocks * kBlockSectors),
                                 ImageFileStorage::kSector, data.data(),
                                 static_cast<uint32_t>(data.size()), &status, nullptr, true),
              0u);
  }
  // A snapshot of the replicator's storage, as the device takes them: its internal id.
  uint32_t Snapshot(uint32_t sync_id, uint32_t type = 1) {
    EXPECT_EQ(storage_->CreateSnapshot("s" + std::to_string(sync_id), "point " + std::to_string(sync_id),
                                       sync_id, type, 1767225600 + sync_id),
              0u);
    std::vector<ReplicaSnapshotRecord> list;
    EXPECT_EQ(storage_->ListSnapshots(&list), 0u);
    return list.back().internal_id;
  }
  std::vector<ReplicaSnapshotRecord> Held() {
    std::vector<ReplicaSnapshotRecord> list;
    EXPECT_EQ(replica_storage_->ListSnapshots(&list), 0u);
    return list;
  }
  // Whether the replica holds the replicator's snapshot `internal_id` with its data.
  bool HoldsSnapshot(uint32_t internal_id) {
    std::vector<ReplicaSnapshotRecord> local;
    EXPECT_EQ(storage_->ListSnapshots(&local), 0u);
    for (const ReplicaSnapshotRecord& mine : local) {
      if (mine.internal_id != internal_id) continue;
      for (const ReplicaSnapshotRecord& held : Held()) {
        if (SameSnapshot(mine, held)) {
          return replica_storage_->SnapshotContents(held.internal_id) ==
                 storage_->SnapshotContents(internal_id);
        }
      }
    }
    return false;
  }
  uint32_t Progress(ReplicationProgress* progress) {
    return replicator_.PostCommand(TrackerCommand::kGetProgress, 0, progress, false);
  }
  uint32_t Replicated() {
    HeaderNodeRef replication = Replication();
    return replication.GetChild("replicated").GetNumber();
  }

  std::unique_ptr<LoopbackReplica> loopback_;
  std::unique_ptr<TimedReplica> link_;
};

TEST_F(TrackerStorageReplicationTest, TheReplicaTakesEachSnapshotAsTheBlocksChangedSinceItsNewest) {
  // Nothing to send yet: the round waits.
  ReplicationState state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.pending, 0u);

  // A replica without snapshots receives the first one whole: every block it holds.
  Write(0, 6, 0x11);
  Write(40, 1, 0x12);
  const uint32_t first = Snapshot(1);
  state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.pending, 0u);
  EXPECT_EQ(state.last_replicated, 1767225601u);
  EXPECT_TRUE(HoldsSnapshot(first));
  EXPECT_EQ(Replicated(), first);
  // Adjacent blocks went together, within a part of the difference (4 blocks here).
  EXPECT_EQ(loopback_->written,
            (std::vector<std::pair<uint64_t, uint32_t>>{
                {0, 4 * kBlock}, {4 * kBlockSectors, 2 * kBlock}, {40 * kBlockSectors, kBlock}}));

  // Two more: each goes as its own difference, the synchronous one between them too, and each
  // keeps its point on the replica.
  loopback_->written.clear();
  Write(2, 1, 0x21);
  const uint32_t second = Snapshot(2, 2);
  Write(2, 1, 0x31);
  Write(9, 1, 0x32);
  const uint32_t third = Snapshot(3);
  state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.pending, 0u);
  EXPECT_EQ(state.last_replicated, 1767225603u);
  EXPECT_TRUE(HoldsSnapshot(second));
  EXPECT_TRUE(HoldsSnapshot(third));
  EXPECT_EQ(Replicated(), third);
  EXPECT_EQ(loopback_->written,
            (std::vector<std::pair<uint64_t, uint32_t>>{{2 * kBlockSectors, kBlock},
                                                        {2 * kBlockSectors, kBlock},
                                                        {9 * kBlockSectors, kBlock}}));
  EXPECT_TRUE(replica_storage_->Contents() == storage_->SnapshotContents(third));
  EXPECT_EQ(storage_->OpenContexts(), 0u);
}

TEST_F(TrackerStorageReplicationTest, ARoundCutShortGoesOnAtThePieceThatFailedWithHalfTheSize) {
  Write(0, 16, 0x51);
  const uint32_t first = Snapshot(1);
  // The replica goes away after two pieces.
  loopback_->writes_left = 2;
  ReplicationState state = RunRound();
  EXPECT_EQ(state.status, 1);
  EXPECT_FALSE(HoldsSnapshot(first));
  ReplicationProgress progress;
  ASSERT_EQ(Progress(&progress), 0u);
  uint32_t sending = 0;
  std::memcpy(&sending, progress.id, sizeof sending);
  EXPECT_EQ(sending, first);
  EXPECT_EQ(progress.percent, 50);

  loopback_->writes_left = -1;
  state = RunRound();
  EXPECT_EQ(state.status, 2);
  EXPECT_TRUE(HoldsSnapshot(first));
  // No block went twice; the failed write halved the transfer size, a quick one doubled it.
  EXPECT_EQ(loopback_->written, (std::vector<std::pair<uint64_t, uint32_t>>{
                                    {0, 4 * kBlock},
                                    {4 * kBlockSectors, 4 * kBlock},
                                    {8 * kBlockSectors, 2 * kBlock},
                                    {10 * kBlockSectors, 2 * kBlock},
                                    {12 * kBlockSectors, 4 * kBlock}}));
  EXPECT_EQ(Progress(&progress), tracker_error::kLogStateInvalid);
}

TEST_F(TrackerStorageReplicationTest, AFailedStepEndsTheRoundAndTheNextOneCompletesTheSnapshot) {
  struct Case {
    const char* what;
    std::function<void()> fail, mend;
  };
  const std::vector<Case> cases = {
      {"the difference's second part cannot be read",
       [this] { storage_->fail_diff_part = storage_->diff_parts_asked + 1; },
       [this] { storage_->fail_diff_part = -1; }},
      {"the snapshot cannot be read", [this] { storage_->fail_snapshot_reads = true; },
       [this] { storage_->fail_snapshot_reads = false; }},
      {"the replica cannot take the snapshot", [this] { link_->fail_snapshots = true; },
       [this] { link_->fail_snapshots = false; }},
  };
  uint8_t fill = 0x60;
  uint32_t sync_id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(0, 12, ++fill);
    const uint32_t snapshot = Snapshot(++sync_id);
    c.fail();
    RunRound();
    EXPECT_FALSE(HoldsSnapshot(snapshot));
    c.mend();
    const ReplicationState state = RunRound();
    EXPECT_EQ(state.status, 2);
    EXPECT_TRUE(HoldsSnapshot(snapshot));
    EXPECT_TRUE(replica_storage_->Contents() == storage_->Contents());
    EXPECT_EQ(storage_->OpenContexts(), 0u);
  }
}

TEST_F(TrackerStorageReplicationTest, ASuspensionOrAStopCancelsTheDifferenceBeingSent) {
  struct Case {
    const char* what;
    std::function<void(CChangedBlockTracker&)> cut;
  };
  const std::vector<Case> cases = {
      {"suspended", [](CChangedBlockTracker& t) { EXPECT_EQ(t.Suspend(), 0u); }},
      {"stopped", [](CChangedBlockTracker& t) { EXPECT_EQ(t.Deinitialize(), 0u); }},
  };
  uint32_t sync_id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(0, 16, static_cast<uint8_t>(0x70 + sync_id));
    const uint32_t snapshot = Snapshot(++sync_id);
    loopback_->writes_left = 1;
    RunRound();
    ASSERT_EQ(storage_->OpenContexts(), 1u);
    c.cut(replicator_);
    EXPECT_EQ(storage_->OpenContexts(), 0u);
    if (replicator_.state() != TrackerState::kSuspended) {
      TrackerSetup setup = Setup(true);
      setup.remote = link_.get();
      ASSERT_EQ(replicator_.Initialize(setup), 0u);
    }
    ASSERT_EQ(replicator_.Resume(), 0u);
    loopback_->writes_left = -1;
    EXPECT_EQ(RunRound().status, 2);
    EXPECT_TRUE(HoldsSnapshot(snapshot));
  }
}

TEST_F(TrackerStorageReplicationTest, TheSnapshotsKeptBesideADeletionAreTheReplicasNewestAndTheNext) {
  Write(0, 2, 0x81);
  const uint32_t first = Snapshot(1);
  RunRound();
  Write(0, 2, 0x82);
  const uint32_t second = Snapshot(2);
  RunRound();
  ASSERT_TRUE(HoldsSnapshot(second));
  // Started again, the replicator still knows which snapshot the replica holds last.
  ASSERT_EQ(replicator_.Deinitialize(), 0u);
  TrackerSetup setup = Setup(true);
  setup.remote = link_.get();
  ASSERT_EQ(replicator_.Initialize(setup), 0u);
  EXPECT_EQ(replicator_.DeleteStorageSnapshotsExcept(1, {}), 0u);
  std::vector<ReplicaSnapshotRecord> left;
  ASSERT_EQ(storage_->ListSnapshots(&left), 0u);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].internal_id, second);
  EXPECT_NE(first, second);
}

TEST_F(TrackerStorageReplicationTest, AReplicaWhoseNewestSnapshotIsUnknownHereIsCopiedWhole) {
  Write(0, 2, 0x91);
  Snapshot(1);
  ASSERT_EQ(replica_storage_->CreateSnapshot("its own", "", 77, 1, 5), 0u);
  RunRound();
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  EXPECT_TRUE(loopback_->written.empty());
  EXPECT_GE(loopback_->full_copies_asked, 1);
  EXPECT_EQ(events_.Codes(), std::vector<uint16_t>{806});
}

TEST_F(TrackerStorageReplicationTest, ASlowLinkHalvesTheTransferSizeWhileItHoldsTwoBlocks) {
  Write(0, 12, 0xA1);
  const uint32_t first = Snapshot(1);
  storage_->diff_batch = 12;
  link_->per_write_ms = 1100;
  EXPECT_EQ(RunRound().status, 2);
  EXPECT_TRUE(HoldsSnapshot(first));
  // Down from four blocks to one, and no lower: a piece is at least one block.
  EXPECT_EQ(loopback_->written, (std::vector<std::pair<uint64_t, uint32_t>>{
                                    {0, 4 * kBlock},
                                    {4 * kBlockSectors, 2 * kBlock},
                                    {6 * kBlockSectors, kBlock},
                                    {7 * kBlockSectors, kBlock},
                                    {8 * kBlockSectors, kBlock},
                                    {9 * kBlockSectors, kBlock},
                                    {10 * kBlockSectors, kBlock},
                                    {11 * kBlockSectors, kBlock}}));
}

}  // namespace
}  // namespace duplane
