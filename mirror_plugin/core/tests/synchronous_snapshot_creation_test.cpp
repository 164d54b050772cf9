// A snapshot taken on every data node at once, over the real image-file device and scripted
// partners reached by real logins: one sync id on all nodes, the copies taken back when a node
// fails, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/snapshot_image_device.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

class SynchronousSnapshotCreationTest : public SnapshotImageDeviceTest {
 protected:
  void TearDown() override {
    if (device_) {
      device_->change_tracker = nullptr;
      device_->tracker_state = 0;
    }
    SnapshotImageDeviceTest::TearDown();
  }
  // A replicator over a storage without snapshots, whose change tracker `tracker` stands for
  // (the tracker alone keeps its snapshots), with a synchronized partner of priority 1.
  void MakeTrackerReplicator(CChangedBlockTracker& tracker) {
    ASSERT_TRUE(Plain("journalled", 1 << 20, {{"snapshots", "no"}}));
    device_.reset();
    device_ = std::make_unique<DispatchDevice>(SYNCH_MIRROR);
    ASSERT_EQ(device_->BindStorage("journalled"), 0u);
    ASSERT_EQ(device_->storage().GetFeaturesInfo().bIsSnapshotSupported, 0u);
    device_->set_is_node_active(true);
    device_->change_tracker = &tracker;
    device_->tracker_state = 1;
    Link(1);
  }
};

// The sync id, type and time that the partner's creation command carried.
struct PartnerRequest {
  uint32_t sync_id = 0;
  uint32_t type = 0;
  uint64_t time = 0;
};
std::vector<PartnerRequest> CreationRequests(ScriptedLun& lun) {
  std::vector<PartnerRequest> requests;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb.size() < 2 || arrived.cdb[1] != COMMAND_HA_CREATE_SNAPSHOT) continue;
    if (arrived.data.size() < snapshot_request::kCreationTime + 8) continue;
    requests.push_back({uint32_t(LittleEndian(arrived.data.data() + snapshot_request::kSyncId, 4)),
                        uint32_t(LittleEndian(arrived.data.data() + snapshot_request::kType, 4)),
                        LittleEndian(arrived.data.data() + snapshot_request::kCreationTime, 8)});
  }
  return requests;
}

// The unique ids (or the times) the image plug-in lists its snapshots under.
std::vector<std::string> ListedUniqueIds(CHAStorageDevice& storage, bool times = false) {
  const ssc::NameValuePair pair{"GetSnapshotsList", nullptr};
  std::vector<uint8_t> answer(10240, 0);
  uint32_t size = uint32_t(answer.size());
  EXPECT_EQ(storage.SendControlRequest(&pair, 1, answer.data(), &size), 0u);
  std::vector<std::string> ids;
  if (auto read = ssc::ReadAnswer(answer.data(), size)) {
    for (const auto& [name, value] : *read) {
      if (!times && name == "SnapshotOffset") ids.push_back(value.substr(value.find(':') + 1));
      if (times && name == "date") ids.push_back(value);
    }
  }
  return ids;
}

uint32_t Create(CHADevice& device, uint32_t type, uint32_t* sync_id, uint32_t vss_commit = 0,
                uint32_t vss_snapshot_id = 0) {
  return device.CreateSynchronousSnapshot(0, "nightly", "all nodes", type, 0, 0, sync_id,
                                          vss_snapshot_id, vss_commit, 0, 0);
}

TEST_F(SynchronousSnapshotCreationTest, EveryNodeTakesTheSnapshotUnderOneId) {
  Link(1);
  Link(2);
  Link(3, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  uint32_t sync_id = 5;
  ASSERT_EQ(Create(*device_, kSnapshotTypeSynchronous, &sync_id), 0u);
  EXPECT_EQ(sync_id, 5u);
  EXPECT_EQ(SyncIds(), std::vector<uint32_t>{5});
  // Sync id in the upper half, type in the lower: 5 * 2^32 + 2.
  EXPECT_EQ(ListedUniqueIds(device_->storage()), std::vector<std::string>{"21474836482"});
  EXPECT_EQ(device_->GetLastSyncSnapshotId(), 5u);
  // Every copy is stamped with the one moment it was taken at.
  const std::vector<std::string> times = ListedUniqueIds(device_->storage(), true);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_NE(times[0], "0");
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(CreationRequests(lun(i)).size(), 1u) << i;
    EXPECT_EQ(CreationRequests(lun(i))[0].sync_id, 5u) << i;
    EXPECT_EQ(CreationRequests(lun(i))[0].type, kSnapshotTypeSynchronous) << i;
    EXPECT_EQ(std::to_string(CreationRequests(lun(i))[0].time), times[0]) << i;
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT), 1u) << i;
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 2u) << i;  // held, let go
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 0u) << i;
  }
  EXPECT_TRUE(CreationRequests(lun(2)).empty());
  EXPECT_EQ(lun(2).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 0u);
  EXPECT_FALSE(device_->write_blocker().blocked());
}

TEST_F(SynchronousSnapshotCreationTest, TheSyncIdIsTheCallersTheShadowCopysOrANewOne) {
  struct Case {
    const char* what;
    uint32_t given;
    uint32_t vss_commit;
    uint32_t vss_snapshot_id;
    uint32_t expected;  // 0: a new one
  };
  const Case cases[] = {
      {"the caller's", 7, 0, 9, 7},
      {"the shadow copy's, when committed", 7, 1, 9, 9},
      {"a new one", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    for (const SnapshotInformation& old : Snapshots()) {
      ASSERT_EQ(device_->storage().DeleteSnapshot(old.internal_id), 0u);
    }
    uint32_t sync_id = c.given;
    ASSERT_EQ(Create(*device_, kSnapshotTypeUser, &sync_id, c.vss_commit, c.vss_snapshot_id), 0u)
        << c.what;
    if (c.expected != 0) {
      EXPECT_EQ(sync_id, c.expected) << c.what;
    } else {
      EXPECT_NE(sync_id, 0u) << c.what;
      EXPECT_NE(sync_id, kSnapshotTypeNone) << c.what;
    }
    EXPECT_EQ(SyncIds(), std::vector<uint32_t>{sync_id}) << c.what;
  }
  // A committed shadow copy whose id the device holds already fails, and the ids stay unique.
  uint32_t again = 0;
  EXPECT_EQ(Create(*device_, kSnapshotTypeUser, &again, 1, SyncIds().front()), os::kErrorAlreadyExists);
  EXPECT_EQ(SyncIds().size(), 1u);
  uint32_t fresh = 0;
  EXPECT_EQ(Create(*device_, kSnapshotTypeUser, &fresh, 1, SyncIds().front() + 1), 0u);
  EXPECT_EQ(SyncIds().size(), 2u);
}

TEST_F(SynchronousSnapshotCreationTest, NoSynchronizedPartnerGivesTheLocalCopyAlone) {
  Link(1, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  uint32_t sync_id = 12;
  ASSERT_EQ(Create(*device_, kSnapshotTypeSynchronous, &sync_id), 0u);
  EXPECT_EQ(SyncIds(), std::vector<uint32_t>{12});
  EXPECT_TRUE(CreationRequests(lun(0)).empty());
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT), 0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 0u);
}

// While a client's shadow-copy requester calls (here its notice through a partner), a user
// snapshot leaves the quiescing to it and holds no client writes; without a requester, or with
// the scheduler's forced hold, the writes are held on every node.
TEST_F(SynchronousSnapshotCreationTest, ARequesterThatCallsQuiescesUserSnapshotsItself) {
  CHAPartnerNode* partner = Link(1);
  uint32_t sync_id = 0;
  ASSERT_EQ(Create(*device_, kSnapshotTypeUser, &sync_id), 0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 2u) << "no requester yet";
  Control notice(COMMAND_HA_PARTNER_NOTIFICATION, 1, 4);
  notice.data = {1, 0, 0, 0};
  SessionList session(partner->Name(), "");
  notice.record.m_SessionInfo = &session.bytes;
  device_->OnScsiOp_CustomControl(&notice.record);
  sync_id = 0;
  ASSERT_EQ(Create(*device_, kSnapshotTypeUser, &sync_id), 0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 2u) << "left to the requester";
  sync_id = 0;
  ASSERT_EQ(device_->CreateSynchronousSnapshot(0, "ScheduledSnapshot", "ScheduledSnapshot",
                                               kSnapshotTypeSynchronous, 0, 0, &sync_id, 0, 0, 1,
                                               0),
            0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 4u);
  EXPECT_EQ(Snapshots().size(), 3u);
}

TEST_F(SynchronousSnapshotCreationTest, ASecondPartnerThatFailsTakesBackTheFirstPartnersCopy) {
  CHAPartnerNode* first = Link(1);
  CHAPartnerNode* second = Link(2);
  lun(1).ScriptControl(COMMAND_HA_CREATE_SNAPSHOT, {CheckCondition(0x05, 0x24, 0)});
  uint32_t sync_id = 5;
  EXPECT_EQ(Create(*device_, kSnapshotTypeSynchronous, &sync_id), 4351u);
  EXPECT_TRUE(Snapshots().empty());  // no local copy was made
  EXPECT_EQ(device_->GetLastSyncSnapshotId(), 0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 1u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 0u);
  EXPECT_EQ(first->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(lun(1).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 0u);
  EXPECT_EQ(lun(1).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 1u);
  EXPECT_NE(second->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_CONTROL_CLIENT_TRAFFIC), 2u) << i;
  }
  EXPECT_FALSE(device_->write_blocker().blocked());
}

TEST_F(SynchronousSnapshotCreationTest, AFailureLeavesNoCopyAndRefusalsTakeNone) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    uint32_t expected;
    size_t partner_deletions;  // of the copy the partner had made
  };
  const Case cases[] = {
      {"a node that is not synchronous",
       [this] { Make(ASYNCH_REPLICA); }, os::kErrorNotSupported, 0},
      {"a partner that synchronizes",
       [this] { Link(1, HA_SYNC_STATUS_SYNCHRONIZING); }, os::kErrorInvalidState, 0},
      {"an inactive node",
       [this] {
         Link(1);
         device_->set_is_node_active(false);
       },
       os::kErrorBadUnit, 0},
      {"a partner whose preparation fails",
       [this] {
         Link(1);
         lun(0).ScriptControl(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, {AnswerWords({31})});
       },
       os::kErrorInternalError, 0},
      {"a partner whose task fails",
       [this] {
         Link(1);
         lun(0).ScriptControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, {TaskStatus(31), TaskStatus(0)});
       },
       4351, 1},
      {"a partner whose task stays pending past its limit",
       [this] {
         Link(1)->SetAsyncTaskWaitLimit(0);
         lun(0).ScriptControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, {TaskStatus(997), TaskStatus(0)});
       },
       os::kErrorTimeout, 1},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    c.arrange();
    uint32_t sync_id = 5;
    EXPECT_EQ(Create(*device_, kSnapshotTypeSynchronous, &sync_id), c.expected) << c.what;
    EXPECT_TRUE(Snapshots().empty()) << c.what;
    if (!partners_.empty()) {
      EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), c.partner_deletions)
          << c.what;
    }
    EXPECT_FALSE(device_->write_blocker().blocked()) << c.what;
  }
}

// The snapshots a replicator's tracker is asked to seal, as "name sync-id type".
struct SealingTracker final : CChangedBlockTracker {
  std::vector<std::string> sealed;
  std::vector<uint64_t> times;
  uint32_t CreateSnapshot(const uint8_t* id, size_t length, uint64_t time, const char* name,
                          const char*) override {
    uint32_t words[2] = {};
    std::memcpy(words, id, std::min(length, sizeof words));
    sealed.push_back(std::string(name) + " " + std::to_string(words[0]) + " " +
                     std::to_string(words[1]));
    times.push_back(time);
    return 0;
  }
};

TEST_F(SynchronousSnapshotCreationTest, APartnersSynchronizationDoesNotHoldBackATrackerSnapshot) {
  // A replicator over a storage without snapshots: its tracker alone keeps the snapshot, so a
  // partner in its synchronisation loses nothing by it. The seeding snapshot of a replica's copy
  // taken while the other synchronous node was being synchronized was refused, and the replica's
  // newest snapshot was then one the tracker could not continue from.
  SealingTracker tracker;
  ASSERT_NO_FATAL_FAILURE(MakeTrackerReplicator(tracker));
  Link(2, HA_SYNC_STATUS_SYNCHRONIZING);
  uint32_t sync_id = 9;
  EXPECT_EQ(device_->CreateSynchronousSnapshot(0, "Synchronization complete", "seed",
                                               kSnapshotTypeUser, 0, 0, &sync_id, 0, 0, 1, 0),
            0u);
  EXPECT_EQ(tracker.sealed, std::vector<std::string>{"Synchronization complete 9 1"});
  EXPECT_EQ(CreationRequests(lun(0)).size(), 1u);
  EXPECT_TRUE(CreationRequests(lun(1)).empty()) << "the partner in its synchronisation";
  EXPECT_FALSE(device_->write_blocker().blocked());
}

// A replicator's tracker seals its journal only once every partner holds its copy: a snapshot a
// partner failed is never sealed, so it never reaches the replica, and the partner's copies go.
TEST_F(SynchronousSnapshotCreationTest, ASnapshotAPartnerFailedIsNeverSealedForTheReplica) {
  SealingTracker tracker;
  ASSERT_NO_FATAL_FAILURE(MakeTrackerReplicator(tracker));
  lun(0).ScriptControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, {TaskStatus(31), TaskStatus(0)});
  uint32_t sync_id = 12;
  EXPECT_EQ(device_->CreateSynchronousSnapshot(0, "scheduled", "scheduled", kSnapshotTypeUser,
                                               0, 0, &sync_id, 0, 0, 1, 1),
            4351u);
  EXPECT_TRUE(tracker.sealed.empty()) << "sealed: " << tracker.sealed.size();
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 1u);
  EXPECT_FALSE(device_->write_blocker().blocked());
  // With the partner's copy made, the journal is sealed once.
  Link(1);
  sync_id = 13;
  EXPECT_EQ(device_->CreateSynchronousSnapshot(0, "scheduled", "scheduled", kSnapshotTypeUser,
                                               0, 0, &sync_id, 0, 0, 1, 1),
            0u);
  EXPECT_EQ(tracker.sealed, std::vector<std::string>{"scheduled 13 1"});
}

// A replicator over a storage that keeps snapshots ships each snapshot its storage lists: its
// own copy is taken only once every partner's is made, so that while a partner is still at work
// (and when it fails) there is nothing in the list for the sender to find and ship.
TEST_F(SynchronousSnapshotCreationTest, AReplicatorsStorageSnapshotIsTakenOnlyOnceThePartnersCopiesAre) {
  device_->tracker_state = 1;  // its tracker runs: this node replicates
  Link(1);
  for (const uint32_t partners_status : {31u, 0u}) {
    SCOPED_TRACE(partners_status);
    ScriptedLun& partner = partners_.back()->lun();
    partner.ScriptControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, {TaskStatus(partners_status)});
    partner.HoldControl(COMMAND_HA_GET_ASYNC_TASK_STATUS);
    uint32_t sync_id = partners_status == 0 ? 22 : 21;
    uint32_t result = 0;
    std::thread creation([&] { result = Create(*device_, kSnapshotTypeUser, &sync_id); });
    const bool asked = Eventually([&] { return partner.Held() == 1; });
    const std::vector<uint32_t> while_at_work = SyncIds();
    partner.ReleaseHeld();
    creation.join();
    ASSERT_TRUE(asked) << "the partner's copy was never asked about";
    EXPECT_TRUE(while_at_work.empty()) << "listed before the partner's copy was made";
    if (partners_status != 0) {
      EXPECT_EQ(result, 4351u);
      EXPECT_TRUE(SyncIds().empty());
      EXPECT_EQ(partner.ControlCount(COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT), 1u);
      Link(1);  // the failed partner was shut down
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(SyncIds(), std::vector<uint32_t>{22});
    }
    EXPECT_FALSE(device_->write_blocker().blocked());
  }
}

// The tracker's journal is sealed at the moment the partners' copies carry, the caller's when
// it names one: a replica matches its newest snapshot to the journal by id and time, and a
// second passing between the partners' copies and the local one left the replica's newest
// snapshot unknown here, so its whole copy was asked for again and again.
TEST_F(SynchronousSnapshotCreationTest, TheTrackersSnapshotCarriesTheMomentEveryCopyCarries) {
  SealingTracker tracker;
  ASSERT_NO_FATAL_FAILURE(MakeTrackerReplicator(tracker));
  constexpr uint32_t kReplicasMoment = 1798537311;
  for (const uint32_t given : {0u, kReplicasMoment}) {
    SCOPED_TRACE(given);
    uint32_t sync_id = given == 0 ? 9 : 10;
    ASSERT_EQ(device_->CreateSynchronousSnapshot(0, "seed", "seed", kSnapshotTypeUser, 0, given,
                                                 &sync_id, 0, 0, 1, 0),
              0u);
    const std::vector<PartnerRequest> requests = CreationRequests(lun(0));
    ASSERT_FALSE(requests.empty());
    ASSERT_FALSE(tracker.times.empty());
    EXPECT_EQ(tracker.times.back(), requests.back().time);
    if (given != 0) {
      EXPECT_EQ(tracker.times.back(), given);
    }
  }
}

TEST_F(SynchronousSnapshotCreationTest, ThePreparationWaitsForEveryNodeWithinItsLimit) {
  struct Case {
    const char* what;
    ScriptedAnswer partner_state;
    bool return_when_pending;
    uint32_t expected;
  };
  const Case cases[] = {
      {"every node prepared", AnswerWords({0}), false, 0},
      {"a partner still preparing, asked to return", AnswerWords({997}), true,
       os::kErrorIoPending},
      {"a partner still preparing at the limit", AnswerWords({997}), false, os::kErrorTimeout},
      {"a partner that fails", AnswerWords({31}), false, os::kErrorFunctionFailed},
  };
  CHAPartnerNode* partner = Link(1);
  device_->SetSnapshotPreparationWaitLimit(0);
  for (const Case& c : cases) {
    lun(0).AnswerControl(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, c.partner_state);
    EXPECT_EQ(device_->PrepearStorageBeforeSnapshot({partner}, c.return_when_pending, false),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace duplane::testing
