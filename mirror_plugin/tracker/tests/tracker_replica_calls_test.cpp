// The replicator's calls to its replica run beside the tracker thread: a call that waits (one to
// a replica that has just gone waits out the whole send time-out) holds none of the device's own
// work, which the tracker thread carries on with meanwhile; the replica takes that work once the
// call has returned.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"

namespace duplane {
namespace {

using testing::ForwardingReplica;
using testing::LoopbackReplica;

// A link whose next list of the replica's snapshots waits until the test releases it.
class HeldLink final : public ForwardingReplica {
 public:
  using ForwardingReplica::ForwardingReplica;
  void HoldNextList() {
    std::lock_guard hold(mutex_);
    holding_ = true;
  }
  // Returns once the held list has been asked for.
  void AwaitHeldCall() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [&] { return called_; });
  }
  void Release() {
    std::lock_guard hold(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override {
    {
      std::unique_lock hold(mutex_);
      if (holding_) {
        called_ = true;
        changed_.notify_all();
        changed_.wait(hold, [&] { return !holding_; });
      }
    }
    return ForwardingReplica::GetSnapshotsList(list);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool called_ = false;
};

class TrackerReplicaCallsTest : public testing::ReplicationPairFixture {
 protected:
  ReplicationPartner* Link() override {
    loopback_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    link_ = std::make_unique<HeldLink>(*loopback_);
    return link_.get();
  }

  std::unique_ptr<LoopbackReplica> loopback_;
  std::unique_ptr<HeldLink> link_;
};

TEST_F(TrackerReplicaCallsTest, TheDevicesSnapshotsAndPagesGoOnWhileACallToTheReplicaWaits) {
  WritePages(1, 0x71);
  link_->HoldNextList();
  ASSERT_EQ(replicator_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, true), 0u);
  link_->AwaitHeldCall();
  // What the device does while the round waits on the replica: it seals a snapshot (holding its
  // snapshot sections and the clients' writes meanwhile) and writes a page to the journal.
  std::future<uint32_t> device_work = std::async(std::launch::async, [&] {
    const uint8_t id[8] = {7, 0, 0, 0, 1, 0, 0, 0};
    if (const uint32_t sealed = replicator_.CreateSnapshot(id, sizeof id, 1767226100, "seven", "d");
        sealed != 0) {
      return sealed;
    }
    const std::vector<uint8_t> data(1 << 20, 0x72);
    if (const uint32_t recorded = replicator_.RecordWrite(0, 2048, data.data(), 1 << 20, 0);
        recorded != 0) {
      return recorded;
    }
    return replicator_.FlushCurrentPage(false);
  });
  // Bounded only so that a fault fails the test instead of hanging it: done at once when right.
  const bool done_meanwhile = device_work.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  link_->Release();
  EXPECT_TRUE(done_meanwhile) << "the device's snapshot and page waited for the call to the replica";
  EXPECT_EQ(device_work.get(), 0u);
  AwaitRoundEnd(replicator_);

  // Once the call returned, the replica takes the snapshot and the page after it.
  const ReplicationState state = RunRound();
  EXPECT_EQ(state.pending, 0u);
  EXPECT_EQ(state.last_replicated, 1767226100u);
  std::vector<ReplicaSnapshotRecord> held;
  ASSERT_EQ(testing::ListReplicaSnapshots(replica_, &held), 0u);
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.back().sync_id, 7u);
  JournalPagesQuery open;
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &open, false), 0u);
  EXPECT_EQ(open.pages, 1u);
}

}  // namespace
}  // namespace duplane
