// Deleting snapshots on a replicator whose sender stands at the open journal: the replica
// already holds every sealed journal, so each deletion meets the limits the sender's position
// sets. Snapshots are named by their whole id or, as the device names its synchronous
// snapshots, by the sync id alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"

namespace duplane {
namespace {

using testing::LoopbackReplica;
using testing::ReplicationPairFixture;

enum class Left { kRemoved, kEmptied, kWhole };

struct DeletionCase {
  const char* what;
  std::vector<uint8_t> id;
  uint32_t result;
  // The three sealed journals and the open one afterwards.
  std::vector<Left> journals;
};

void PrintTo(const DeletionCase& c, std::ostream* out) { *out << c.what; }

class TrackerSnapshotDeletionTest : public ReplicationPairFixture,
                                    public ::testing::WithParamInterface<DeletionCase> {
 protected:
  ReplicationPartner* Link() override {
    link_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    return link_.get();
  }
  // Each sealed journal holds a page; the replica holds all three snapshots.
  void SealThree() {
    for (const SealedSnapshot& s : kSealed) {
      ASSERT_NO_FATAL_FAILURE(WritePages(1, s.sync_id));
      const uint8_t id[8] = {s.sync_id, 0, 0, 0, s.type, 0, 0, 0};
      ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, s.time, "user", ""), 0u);
      ASSERT_EQ(replica_.CreateSnapshot(id, sizeof id, s.time, "user", ""), 0u);
    }
  }

  struct SealedSnapshot {
    uint8_t sync_id;
    uint8_t type;
    uint64_t time;
  };
  // The two types users create.
  static constexpr SealedSnapshot kSealed[] = {
      {1, 1, 1767225901}, {2, 16, 1767225902}, {3, 1, 1767225903}};

  std::unique_ptr<LoopbackReplica> link_;
};

TEST_P(TrackerSnapshotDeletionTest, DeletesUpToTheNamedSnapshotAndKeepsWhatTheReplicaNeeds) {
  const DeletionCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SealThree());
  // The sender finds the replica at the third snapshot and waits on the open journal.
  ASSERT_EQ(RunRound().status, 2);
  ASSERT_EQ(link_->pages_begun, 0);
  ASSERT_NO_FATAL_FAILURE(WritePages(1));
  const std::vector<std::string> before = JournalPaths();
  ASSERT_EQ(before.size(), 4u);

  EXPECT_EQ(replicator_.DeleteSnapshots(c.id.data(), c.id.size()), c.result);
  const std::vector<std::string> after = JournalPaths();
  for (size_t i = 0; i < before.size(); ++i) {
    const bool listed = std::find(after.begin(), after.end(), before[i]) != after.end();
    const std::string file = Host(before[i]);
    const bool exists = std::filesystem::exists(file);
    switch (c.journals[i]) {
      case Left::kRemoved:
        EXPECT_FALSE(listed || exists) << "journal " << i;
        break;
      case Left::kEmptied:
        ASSERT_TRUE(listed && exists) << "journal " << i;
        EXPECT_EQ(std::filesystem::file_size(file), journal::kHeaderAreaSize) << "journal " << i;
        break;
      case Left::kWhole:
        ASSERT_TRUE(listed && exists) << "journal " << i;
        EXPECT_GT(std::filesystem::file_size(file), journal::kHeaderAreaSize) << "journal " << i;
        break;
    }
  }
  EXPECT_EQ(replicator_.JournalCount(), after.size());
}

constexpr Left kGone = Left::kRemoved;
constexpr Left kEmpty = Left::kEmptied;
constexpr Left kKept = Left::kWhole;

INSTANTIATE_TEST_SUITE_P(
    Ids, TrackerSnapshotDeletionTest,
    ::testing::Values(
        DeletionCase{"the second's whole id", {2, 0, 0, 0, 16, 0, 0, 0}, 0,
                     {kGone, kEmpty, kKept, kKept}},
        DeletionCase{"the second's sync id, type 16", {2, 0, 0, 0}, 0,
                     {kGone, kEmpty, kKept, kKept}},
        DeletionCase{"the third's sync id, type 1", {3, 0, 0, 0}, 0,
                     {kGone, kGone, kEmpty, kKept}},
        DeletionCase{"the first's sync id", {1, 0, 0, 0}, 0, {kEmpty, kKept, kKept, kKept}},
        DeletionCase{"a sync id no journal carries", {9, 0, 0, 0}, 1168,
                     {kKept, kKept, kKept, kKept}},
        DeletionCase{"the second's sync id with another type", {2, 0, 0, 0, 1, 0, 0, 0}, 1168,
                     {kKept, kKept, kKept, kKept}}),
    [](const ::testing::TestParamInfo<DeletionCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace
}  // namespace duplane
