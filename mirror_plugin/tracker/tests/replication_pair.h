// Two tracked devices in one process: a replica tracker over its own header, journals and image
// file, and a replicator tracker over the fixture's device that ships its journals to it through
// the link a test gives (its receivers, as the partner commands carry them). Rounds run on the
// injectable clock, so a step never runs out of its second.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane::testing {

// The replica tracker's snapshots as the replica device lists them for its replicator: every
// sealed journal, however far the replica's own update has gone through them.
inline uint32_t ListReplicaSnapshots(CChangedBlockTracker& replica,
                                     std::vector<ReplicaSnapshotRecord>* list) {
  std::vector<journal::JournalHeader> headers;
  if (const uint32_t listed = replica.PostCommand(TrackerCommand::kListJournals, 0, &headers,
                                                  false);
      listed != 0 && listed != tracker_error::kLogNotEnoughContainers) {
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

// The replica's side of the partner commands, carried to its tracker as its receivers do.
class LoopbackReplica final : public ReplicationPartner {
 public:
  // `storage`: the replica's storage, whose own snapshots the replica lists when it keeps them.
  LoopbackReplica(CChangedBlockTracker& replica, TrackerStorage& storage)
      : replica_(replica), storage_(storage) {}

  uint32_t SyncStatus() override { return 1; }
  bool IsConnected() override { return connected; }
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override {
    if (storage_.SupportsSnapshots()) return storage_.ListSnapshots(list);
    return ListReplicaSnapshots(replica_, list);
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
  // Into the replica's storage, as the replica's device takes a synchronisation write; the
  // `writes_left`-th and every later write fails while it is counted down to 0 (-1: never).
  uint32_t WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                       uint32_t length) override {
    if (writes_left == 0) return 1627;
    if (writes_left > 0) --writes_left;
    uint8_t status = 0;
    written.emplace_back(first_lba, length);
    return storage_.Transfer(first_lba, sectors, ImageFileStorage::kSector,
                             const_cast<void*>(data), length, &status, nullptr, true);
  }

  void RequireFullCopy() override {
    {
      std::lock_guard hold(full_copy_mutex_);
      ++full_copies_asked;
    }
    full_copy_asked_.notify_all();
    if (on_full_copy) on_full_copy();
  }
  // Waits until `count` whole copies were asked for, as a timer expiry asks on the tracker
  // thread: false when they were not within a minute.
  bool AwaitFullCopies(int count) {
    std::unique_lock hold(full_copy_mutex_);
    return full_copy_asked_.wait_for(hold, std::chrono::minutes(1),
                                     [&] { return full_copies_asked >= count; });
  }

  bool connected = true;
  int pages_begun = 0;
  int writes_left = -1;
  std::vector<std::pair<uint64_t, uint32_t>> written;  // first sector and bytes of each write
  std::atomic<int> full_copies_asked{0};
  // Runs on the replicator's tracker thread, as the device's answer to the request does.
  std::function<void()> on_full_copy;

 private:
  CChangedBlockTracker& replica_;
  TrackerStorage& storage_;
  std::mutex full_copy_mutex_;
  std::condition_variable full_copy_asked_;
};

// A link that carries every call to a loopback replica unchanged; tests derive from it to slow,
// count or fail the calls they look at.
class ForwardingReplica : public ReplicationPartner {
 public:
  explicit ForwardingReplica(LoopbackReplica& replica) : replica_(replica) {}
  uint32_t SyncStatus() override { return replica_.SyncStatus(); }
  bool IsConnected() override { return replica_.IsConnected(); }
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override {
    return replica_.GetSnapshotsList(list);
  }
  uint32_t Pages(const uint8_t* id, uint64_t* count) override { return replica_.Pages(id, count); }
  uint32_t ReplicatePage(const uint8_t* image, uint32_t length, uint32_t page_size) override {
    return replica_.ReplicatePage(image, length, page_size);
  }
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                            bool last) override {
    return replica_.ReplicatePayload(data, length, offset, last);
  }
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    return replica_.CreateSnapshot(name, description, sync_id, type, time);
  }
  uint32_t WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                       uint32_t length) override {
    return replica_.WriteBlocks(first_lba, sectors, data, length);
  }
  void RequireFullCopy() override { replica_.RequireFullCopy(); }

 private:
  LoopbackReplica& replica_;
};

class ReplicationPairFixture : public TrackerFixture {
 protected:
  // The replicator's way to the replica, made once the replica tracker runs.
  virtual ReplicationPartner* Link() = 0;

  void SetUp() override {
    TrackerFixture::SetUp();
    std::filesystem::create_directories(root_ / "journals2");
    replica_storage_ = std::make_unique<ImageFileStorage>((root_ / "images" / "d2.img").string(),
                                                          kDeviceSectors);
    replica_storage_->keeps_snapshots = replica_keeps_snapshots_;
    storage_->keeps_snapshots = replicator_keeps_snapshots_;
    MakeDevice(replica_header_, "d2", "C:\\journals2");
    if (replica_maps_) {
      HeaderNodeRef replication = replica_header_.GetStorageByLun(0, false).GetReplication();
      replication.SetDeferred(false);
      ASSERT_EQ(replication.GetOrAddChild("mapping").SetFlag(true), 0);
    }
    ASSERT_EQ(replica_.Initialize(ReplicaSetup()), 0u);
    TrackerSetup replicator = Setup(true);
    replicator.remote = Link();
    ASSERT_EQ(replicator_.Initialize(replicator), 0u);
    ASSERT_EQ(replicator_.Resume(), 0u);
  }
  TrackerSetup ReplicaSetup() {
    TrackerSetup replica = Setup(false);
    replica.device_name = "d2";
    replica.header = &replica_header_;
    replica.storage = replica_storage_.get();
    return replica;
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
  // Starts a round, lets it run to its end and gives the replication's figures then. No other
  // round runs before: an update step given during one would start none.
  ReplicationState RunRound() {
    EXPECT_FALSE(replicator_.round_running()) << "a round that the test did not start runs";
    EXPECT_EQ(replicator_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 0u);
    AwaitRoundEnd(replicator_);
    ReplicationState state;
    EXPECT_EQ(replicator_.GetReplicationState(&state), 0u);
    return state;
  }

  // Set before SetUp: the replica's (the replicator's) storage keeps snapshots of its own.
  bool replica_keeps_snapshots_ = false;
  // Set before SetUp: the replica keeps region maps of its journals instead of applying them.
  bool replica_maps_ = false;
  bool replicator_keeps_snapshots_ = false;
  std::unique_ptr<ImageFileStorage> replica_storage_;
  HeaderDocument replica_header_;
  CChangedBlockTracker replica_;
  CChangedBlockTracker replicator_;
};

}  // namespace duplane::testing
