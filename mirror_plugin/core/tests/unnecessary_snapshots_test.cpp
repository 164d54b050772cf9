// The deletion of the synchronous snapshots no longer needed, over the real image-file device
// and scripted partners: what stays (the newest one, the one a partner's next fast
// synchronisation starts from, the user snapshots) and who deletes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/snapshot_image_device.h"
#include "platform/os/error.h"

namespace duplane::testing {
namespace {

using UnnecessarySnapshotsTest = SnapshotImageDeviceTest;

// The sync ids a partner was asked to keep, per request; each kind of snapshot a request of its
// own, the synchronous ones first, then the marked ones: the same ids kept in both.
std::vector<std::vector<uint32_t>> KeptByPartner(ScriptedLun& lun) {
  std::vector<std::vector<uint32_t>> requests;
  std::vector<uint32_t> types;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb.size() < 2 ||
        arrived.cdb[1] != COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS ||
        arrived.data.size() < 16) {
      continue;
    }
    std::vector<uint32_t> kept;
    types.push_back(uint32_t(LittleEndian(arrived.data.data() + 8, 4)));
    const auto count = uint32_t(LittleEndian(arrived.data.data() + 12, 4));
    for (uint32_t i = 0; i < count && 16 + 4 * (i + 1) <= arrived.data.size(); ++i) {
      kept.push_back(uint32_t(LittleEndian(arrived.data.data() + 16 + 4 * i, 4)));
    }
    requests.push_back(kept);
  }
  // Both kinds asked each time, each with the same ids: one entry for the pair.
  std::vector<std::vector<uint32_t>> pairs;
  for (size_t i = 0; i < requests.size(); i += 2) {
    EXPECT_EQ(types[i], kSnapshotTypeSynchronous);
    EXPECT_TRUE(i + 1 < requests.size() && types[i + 1] == kSnapshotTypeMarkedForDeletion &&
                requests[i + 1] == requests[i])
        << "the marked snapshots are left on the partner";
    pairs.push_back(requests[i]);
  }
  return pairs;
}

TEST_F(UnnecessarySnapshotsTest, TheNewestSynchronousSnapshotStays) {
  Take(21, kSnapshotTypeSynchronous);
  Take(22, kSnapshotTypeSynchronous);
  EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), 0u);
  EXPECT_EQ(SyncIds(), std::vector<uint32_t>{22});
}

TEST_F(UnnecessarySnapshotsTest, APartnersStartingPointAndUserSnapshotsStayOnEveryNode) {
  Link(1)->SetLastSynchronousSnapshotID(11);
  Link(2, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  Take(11, kSnapshotTypeSynchronous);
  Take(13, kSnapshotTypeSynchronous);  // the first after the partner's last one
  Take(15, kSnapshotTypeUser);
  Take(16, kSnapshotTypeMarkedForDeletion);
  std::vector<SnapshotInformation> excluded;
  ASSERT_EQ(device_->GetSynchronousHASnapshotListExcludedForDeletion(&excluded, 0), 0u);
  ASSERT_EQ(excluded.size(), 1u);
  EXPECT_EQ(excluded[0].sync_id, 13u);

  EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), 0u);
  EXPECT_EQ(SyncIds(), (std::vector<uint32_t>{13, 15}));
  EXPECT_EQ(KeptByPartner(lun(0)), std::vector<std::vector<uint32_t>>{{13}});
  EXPECT_TRUE(KeptByPartner(lun(1)).empty());  // not synchronized: not asked
}

// The marked snapshots go with the synchronous ones, so one taken after the newest synchronous
// snapshot does not take that snapshot's place as the newest; a user snapshot, which stays, does.
TEST_F(UnnecessarySnapshotsTest, TheNewestSynchronousSnapshotStaysBehindMarkedOnes) {
  struct Case {
    const char* what;
    std::vector<uint32_t> newer_types;  // taken after the synchronous snapshots 51 and 52
    std::vector<uint32_t> left;
    std::vector<uint32_t> kept_by_partner;
  };
  const Case cases[] = {
      {"a marked snapshot", {kSnapshotTypeMarkedForDeletion}, {52}, {52}},
      {"two marked snapshots",
       {kSnapshotTypeMarkedForDeletion, kSnapshotTypeMarkedForDeletion},
       {52},
       {52}},
      {"a user snapshot, then a marked one",
       {kSnapshotTypeUser, kSnapshotTypeMarkedForDeletion},
       {53},
       {}},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    for (const SnapshotInformation& old : Snapshots()) {
      ASSERT_EQ(device_->storage().DeleteSnapshot(old.internal_id), 0u);
    }
    Link(1)->SetLastSynchronousSnapshotID(52);
    Take(51, kSnapshotTypeSynchronous);
    Take(52, kSnapshotTypeSynchronous);
    uint32_t sync_id = 53;
    for (uint32_t type : c.newer_types) Take(sync_id++, type);
    EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), 0u) << c.what;
    EXPECT_EQ(SyncIds(), c.left) << c.what;
    EXPECT_EQ(KeptByPartner(lun(0)), std::vector<std::vector<uint32_t>>{c.kept_by_partner})
        << c.what;
  }
}

TEST_F(UnnecessarySnapshotsTest, AReplicaDeletesLocallyOnly) {
  Make(ASYNCH_REPLICA);
  Link(1);
  Take(31, kSnapshotTypeSynchronous);
  Take(32, kSnapshotTypeSynchronous);
  EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), 0u);
  EXPECT_EQ(SyncIds(), std::vector<uint32_t>{32});
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS), 0u);
}

TEST_F(UnnecessarySnapshotsTest, APartnerThatSynchronizesDefersTheDeletion) {
  Link(1, HA_SYNC_STATUS_SYNCHRONIZING);
  Take(41, kSnapshotTypeSynchronous);
  Take(42, kSnapshotTypeSynchronous);
  EXPECT_EQ(device_->DeleteUnnecessarySnapshots(), os::kErrorInvalidState);
  EXPECT_EQ(SyncIds(), (std::vector<uint32_t>{41, 42}));
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS), 0u);
}

}  // namespace
}  // namespace duplane::testing
