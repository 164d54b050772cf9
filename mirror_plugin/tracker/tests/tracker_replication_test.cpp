// The replicator's sender shipping its journals to a replica tracker of a second device in the
// same process: the replica's receivers are the tracker operations the partner commands reach.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"

namespace duplane {
namespace {

using testing::ReplicationPairFixture;

// The replica's side of the partner commands, carried to its tracker as its receivers do.
class LoopbackReplica final : public ReplicationPartner {
 public:
  explicit LoopbackReplica(CChangedBlockTracker& replica) : replica_(replica) {}

  uint32_t SyncStatus() override { return 1; }
  bool IsConnected() override { return connected; }
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override {
    return testing::ListReplicaSnapshots(replica_, list);
  }
  uint32_t Pages(const uint8_t* id, uint64_t* count) override {
    JournalPagesQuery query;
    std::memcpy(query.id, id, sizeof query.id);
    const uint32_t counted = replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false);
    *count = query.pages;
    return counted;
  }
  uint32_t ReplicatePage(const uint8_t* image, uint32_t length, uint32_t page_size) override {
    ++pages_begun;
    return replica_.AddPageMetadata(image, length, page_size);
  }
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                            bool last) override {
    if (const uint32_t copied = replica_.AddPagePayload(data, length, offset); copied != 0) {
      return copied;
    }
    return last ? replica_.FlushCurrentPage(false) : 0;
  }
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    uint8_t id[8];
    std::memcpy(id, &sync_id, 4);
    std::memcpy(id + 4, &type, 4);
    return replica_.CreateSnapshot(id, sizeof id, time, name.c_str(), description.c_str());
  }

  bool connected = true;
  int pages_begun = 0;

 private:
  CChangedBlockTracker& replica_;
};

class TrackerReplicationTest : public ReplicationPairFixture {
 protected:
  ReplicationPartner* Link() override { return &link_; }
  uint64_t ReplicaPages(uint8_t sync_id) {
    JournalPagesQuery query;
    query.id[0] = sync_id;
    query.id[4] = 1;
    EXPECT_EQ(replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false), 0u);
    return query.pages;
  }

  LoopbackReplica link_{replica_};
};

TEST_F(TrackerReplicationTest, JournalsReachTheReplicaPageByPageAndResumeWhereItStands) {
  WritePages(3);
  ReplicationState state = RunRound();
  // The open journal is sent whole: the round waits for it to be sealed.
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(link_.pages_begun, 3);

  WritePages(2);
  const uint8_t id[8] = {5, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", "the fifth"), 0u);
  state = RunRound();
  // Resumed at page 3: only the two new pages went, then the replica made the snapshot.
  EXPECT_EQ(link_.pages_begun, 5);
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.pending, 0u);
  EXPECT_EQ(state.last_replicated, 1767225900u);
  EXPECT_EQ(ReplicaPages(5), 5u);
  journal::JournalHeader last{};
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kGetLastSnapshot, 0, &last, false), 0u);
  EXPECT_EQ(last.seal_time, 1767225900u);

  // The sent journal stays, emptied, as the marker of the replica's newest snapshot.
  const std::vector<std::string> journals = JournalPaths();
  ASSERT_EQ(journals.size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(Host(journals[0])), journal::kHeaderAreaSize);

  // The next snapshot continues from that marker.
  WritePages(1);
  const uint8_t next[8] = {6, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(next, sizeof next, 1767226000, nullptr, nullptr), 0u);
  state = RunRound();
  EXPECT_EQ(link_.pages_begun, 6);
  EXPECT_EQ(ReplicaPages(6), 1u);
  EXPECT_EQ(state.last_replicated, 1767226000u);
}

TEST_F(TrackerReplicationTest, ALostLinkEndsTheRound) {
  WritePages(1);
  link_.connected = false;
  const ReplicationState state = RunRound();
  EXPECT_EQ(link_.pages_begun, 0);
  EXPECT_NE(state.status, 1);
  link_.connected = true;
  EXPECT_EQ(RunRound().status, 2);
  EXPECT_EQ(link_.pages_begun, 1);
}

}  // namespace
}  // namespace duplane
