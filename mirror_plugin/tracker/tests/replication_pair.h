// Two tracked devices in one process: a replica tracker over its own header, journals and image
// file, and a replicator tracker over the fixture's device that ships its journals to it through
// the link a test gives (its receivers, as the partner commands carry them). Rounds run on the
// injectable clock, so a step never runs out of its second.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane::testing {

// The replica tracker's snapshots as the replica's snapshot list gives them.
inline uint32_t ListReplicaSnapshots(CChangedBlockTracker& replica,
                                     std::vector<ReplicaSnapshotRecord>* list) {
  std::vector<journal::JournalHeader> headers;
  if (const uint32_t listed = replica.PostCommand(TrackerCommand::kListSnapshots, 0, &headers,
                                                  false);
      listed != 0) {
    return listed;
  }
  list->clear();
  for (const journal::JournalHeader& header : headers) {
    ReplicaSnapshotRecord record;
    std::memcpy(&record.sync_id, header.seal_id, 4);
    std::memcpy(&record.type, header.seal_id + 4, 4);
    record.time = header.seal_time;
    list->push_back(record);
  }
  return 0;
}

class ReplicationPairFixture : public TrackerFixture {
 protected:
  // The replicator's way to the replica, made once the replica tracker runs.
  virtual ReplicationPartner* Link() = 0;

  void SetUp() override {
    TrackerFixture::SetUp();
    std::filesystem::create_directories(root_ / "journals2");
    replica_storage_ = std::make_unique<ImageFileStorage>((root_ / "images" / "d2.img").string(),
                                                          kDeviceSectors);
    MakeDevice(replica_header_, "d2", "C:\\journals2");
    TrackerSetup replica = Setup(false);
    replica.device_name = "d2";
    replica.header = &replica_header_;
    replica.storage = replica_storage_.get();
    ASSERT_EQ(replica_.Initialize(replica), 0u);
    TrackerSetup replicator = Setup(true);
    replicator.remote = Link();
    ASSERT_EQ(replicator_.Initialize(replicator), 0u);
    ASSERT_EQ(replicator_.Resume(), 0u);
  }
  void TearDown() override {
    replicator_.Deinitialize();
    replica_.Deinitialize();
    TrackerFixture::TearDown();
  }
  // Full pages of 1 MiB writes of `fill`, the last one flushed.
  void WritePages(int pages, uint8_t fill = 0x42) {
    const std::vector<uint8_t> data(1 << 20, fill);
    for (int i = 0; i < pages * 7; ++i) {
      ASSERT_EQ(replicator_.RecordWrite(uint64_t(i % 4) * 2048, 2048, data.data(), 1 << 20, 0),
                0u);
    }
    ASSERT_EQ(replicator_.FlushCurrentPage(false), 0u);
  }
  // Starts a round and waits for its end: every step the round queues runs before a command
  // posted after it.
  ReplicationState RunRound() {
    EXPECT_EQ(replicator_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 0u);
    ReplicationState state;
    for (int i = 0; i < 100; ++i) {
      replicator_.PostCommand(TrackerCommand::kListJournals, 0, &scratch_, false);
      EXPECT_EQ(replicator_.GetReplicationState(&state), 0u);
      if (state.status != 1) break;
    }
    return state;
  }

  std::unique_ptr<ImageFileStorage> replica_storage_;
  HeaderDocument replica_header_;
  CChangedBlockTracker replica_;
  CChangedBlockTracker replicator_;
  std::vector<journal::JournalHeader> scratch_;
};

}  // namespace duplane::testing
