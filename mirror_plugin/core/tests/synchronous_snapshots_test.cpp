// The synchronous snapshots of all nodes: their deletion on every node and the local list brought
// in line with a synchronizer's, over a scripted storage and scripted partners reached by real
// logins on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {
namespace {

using SynchronousSnapshotsTest = ScriptedSnapshotDeviceTest;

// A snapshot is named by two numbers here: Offset(1, 10, 1) has internal id 1, which the storage's
// requests use, and sync id 10, which the nodes compare; the last number is its type.
TEST_F(SynchronousSnapshotsTest, TheListFollowsTheSynchronizers) {
  CHAPartnerNode* synchronizer = Link(1);
  // 1: type 1 the partner lacks; 2: type 2 it holds; 3: type 1 it lacks but flagged; 4: type 4;
  // 5: a synchronisation run's own snapshot.
  LocalList({Offset(1, 10, 1), Offset(2, 11, 2), Offset(3, 12, 1), Offset(4, 13, 4),
             Offset(5, 0, 3)},
            true);
  // The partner holds sync ids 11 and 13, so the local snapshots 2 and 4 have a counterpart there,
  // while 10 and 12 have none.
  AnswerPartnerList(lun(0), {11, 13});
  EXPECT_EQ(device_->SynchronizeSnapshotList(synchronizer), 0u);
  EXPECT_EQ(Sent("DeleteSnapshot"), std::vector<std::string>{"1"});
  EXPECT_EQ(Sent("ChangeSnapshotUID"), std::vector<std::string>{"3"});
  // Three requests leave room for just one besides the deletion and the UID change, so 2, 4 and 5
  // are neither deleted nor changed. The UID change has to be the last of them, as the next check
  // reads it from the back.
  ASSERT_EQ(storage_.requests.size(), 3u);
  EXPECT_EQ(ValueOf(storage_.requests.back(), "SnapshotUID"),
            std::to_string(SnapshotUniqueId(0, 4)));
}

// A synchronizer without snapshots answers an empty list: the local synchronous ones go, as
// against any list that lacks them, and the alignment succeeds.
TEST_F(SynchronousSnapshotsTest, AnEmptySynchronizersListLeavesNoSynchronousSnapshot) {
  CHAPartnerNode* synchronizer = Link(1);
  LocalList({Offset(1, 10, 1), Offset(2, 11, 2)});
  AnswerPartnerList(lun(0), {});
  EXPECT_EQ(device_->SynchronizeSnapshotList(synchronizer), 0u);
  // Types 1 and 2 both go, in the order of the local list.
  EXPECT_EQ(Sent("DeleteSnapshot"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(SynchronousSnapshotsTest, AListThatCannotBeAlignedRefusesTheAlignment) {
  CHAPartnerNode* synchronizer = Link(1);
  // The list is readable but a deletion is answered with a failure text, so the alignment gets as
  // far as the storage and fails there.
  storage_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "GetSnapshotsList") {
      return SnapshotStorageAnswer{ListOf({Offset(1, 10, 1)})};
    }
    return SnapshotStorageAnswer{{{"DeleteSnapshot", "Failed: the snapshot is in use."}}};
  };
  // Sync id 10 is not among the partner's ids, so snapshot 1 has to be deleted, and the storage's
  // refusal becomes the result.
  AnswerPartnerList(lun(0), {99});
  EXPECT_EQ(device_->SynchronizeSnapshotList(synchronizer), os::kErrorGenFailure);
  // Now the partner refuses to give its list. This must not be taken for an empty list, which
  // would delete the local synchronous snapshots.
  lun(0).AnswerControl(COMMAND_HA_GET_SNAPSHOTS_LIST, CheckCondition(0x05, 0x24, 0));
  EXPECT_NE(device_->SynchronizeSnapshotList(synchronizer), 0u);
  // The one deletion is that of the first call; the second ended without trying any.
  EXPECT_EQ(Sent("DeleteSnapshot").size(), 1u);
  device_->storage().SetSnapshotsInitialized(false);
  EXPECT_EQ(device_->SynchronizeSnapshotList(synchronizer), os::kErrorNotReady);
}

TEST_F(SynchronousSnapshotsTest, DeletionReachesEverySynchronizedPartner) {
  Link(1);
  Link(2);
  LocalList({Offset(7, 5, 2), Offset(8, 6, 2)});
  // Each partner runs the deletion as a task whose status is asked for afterwards; status 0 ends
  // it as a success.
  for (size_t i = 0; i < 2; ++i) {
    lun(i).AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, TaskStatus(0));
  }
  // The argument is a sync id: 6 selects the snapshot with internal id 8, and 7 with sync id 5
  // stays.
  EXPECT_EQ(device_->DeleteSynchronousSnapshot(6), 0u);
  EXPECT_EQ(Sent("DeleteSnapshot"), std::vector<std::string>{"8"});
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 1u) << i;
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 0u) << i;
  }
}

// A partner that may still hold the snapshot cannot go on counting as synchronized, so it is given
// up while the deletion succeeds on this node.
TEST_F(SynchronousSnapshotsTest, APartnerThatFailsTheDeletionIsShutDownInstead) {
  struct Case {
    const char* what;
    ScriptedAnswer status;
    uint32_t wait_limit_ms;
  };
  const Case cases[] = {
      {"its task fails", TaskStatus(31), kDefaultAsyncTaskWaitLimitMs},
      {"its task stays pending past the limit", TaskStatus(997), 0},
  };
  for (const Case& c : cases) {
    device_.reset();  // its links go before the partners they reach
    partners_.clear();
    // A new device and partner for each case keep the shutdown count and the sync status of one
    // case out of the next.
    Make(SYNCH_MIRROR);
    CHAPartnerNode* failing = Link(1);
    LocalList({Offset(7, 5, 2)});
    // With a limit of 0 the pending status runs out of time without the default wait.
    failing->SetAsyncTaskWaitLimit(c.wait_limit_ms);
    lun(0).AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, c.status);
    EXPECT_EQ(device_->DeleteSynchronousSnapshot(5), 0u) << c.what;
    EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 1u) << c.what;
    EXPECT_NE(failing->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED) << c.what;
    EXPECT_TRUE(device_->get_is_node_active()) << c.what;
  }
}

TEST_F(SynchronousSnapshotsTest, RefusalsDeleteNothing) {
  CHAPartnerNode* partner = Link(1);
  LocalList({Offset(7, 5, 2)});
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);
  EXPECT_EQ(device_->DeleteSynchronousSnapshot(5), os::kErrorInvalidState);
  // Restored so that the next refusal can only come from the inactive node.
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  device_->set_is_node_active(false);
  EXPECT_EQ(device_->DeleteSynchronousSnapshot(5), os::kErrorBadUnit);
  EXPECT_TRUE(Sent("DeleteSnapshot").empty());
  device_->set_is_node_active(true);
  // No snapshot has sync id 6: the call fails on the local node, and the count below shows that
  // the partner was not asked either.
  EXPECT_EQ(device_->DeleteSynchronousSnapshot(6), os::kErrorDiskOperationFailed);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 0u);
}

// The linked partner gets no deletion command, so no task status is scripted for it.
TEST_F(SynchronousSnapshotsTest, AReplicaDeletesOnlyItsOwnCopy) {
  Make(ASYNCH_REPLICA);
  Link(1);
  LocalList({Offset(7, 5, 2)});
  EXPECT_EQ(device_->DeleteSynchronousSnapshot(5), 0u);
  EXPECT_EQ(Sent("DeleteSnapshot"), std::vector<std::string>{"7"});
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 0u);
}

}  // namespace
}  // namespace duplane::testing
