// A node that is not synchronized asking its synchronizer for a synchronisation, over a scripted
// storage and scripted partners reached by real logins on loopback: which partner is asked, with
// which type and snapshot, what refuses the start, and what the node is left as; and the two
// synchronisation settings told to the partners.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/async_task.h"

namespace duplane::testing {
namespace {

constexpr char kUnknownTarget[] = "iqn.2026-12.local.lumivane:nobody";

// The synchronizer's view of this node once it took the request: synchronizing.
ScriptedAnswer SeenSynchronizing() { return AnswerWords({HA_SYNC_STATUS_SYNCHRONIZING, 0, 1, 0, 0}, 20); }

// A relayed ping answer of version 3 about a partner that this node cannot reach itself.
ScriptedAnswer RivalPing(uint32_t active, uint32_t status, uint32_t sync_count,
                         uint32_t heartbeat_count) {
  return AnswerWords({1, active, status, sync_count, heartbeat_count, 0, 0}, 28);
}

// A synchronisation request as it reached a partner: its type and its snapshot id.
struct SentRequest {
  uint32_t type;
  uint32_t snapshot_id;
  bool operator==(const SentRequest&) const = default;
};

std::vector<SentRequest> SentRequests(ScriptedLun& lun) {
  std::vector<SentRequest> sent;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND ||
        arrived.cdb[1] != COMMAND_HA_SYNCHRONIZATION_REQUEST) {
      continue;
    }
    const uint64_t parameter = DecodePartnerControlCdb(arrived.cdb.data())->parameter;
    sent.push_back({static_cast<uint32_t>(parameter & 0xFF), static_cast<uint32_t>(parameter >> 32)});
  }
  return sent;
}

// A bitmap update (code 31) as it reached a partner: the region and whether it asks for a mark.
struct HandedRegion {
  uint64_t first_sector;
  uint32_t sectors;
  bool mark;
  bool operator==(const HandedRegion&) const = default;
};

std::vector<HandedRegion> HandedRegions(ScriptedLun& lun) {
  std::vector<HandedRegion> handed;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND ||
        arrived.cdb[1] != COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE ||
        arrived.data.size() != kBitmapUpdateRecordSize) {
      continue;
    }
    const uint8_t* record = arrived.data.data();
    handed.push_back({LittleEndian(record + 260, 8), static_cast<uint32_t>(LittleEndian(record + 268, 4)),
                      LittleEndian(record + 272, 4) != 0});
  }
  return handed;
}

// Where in the commands that reached `lun` the first of code `code` stands (their count: none).
size_t FirstArrivalOf(ScriptedLun& lun, uint8_t code) {
  const std::vector<ArrivedCommand> arrived = lun.Arrived();
  for (size_t i = 0; i < arrived.size(); ++i) {
    if (arrived[i].cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND && arrived[i].cdb[1] == code) return i;
  }
  return arrived.size();
}

class RunningTask final : public CAsyncTaskCustom {
 public:
  RunningTask(uint64_t id, uint32_t type) : CAsyncTaskCustom(id, type) {
    SetStatusError(kTaskRunning, 0);
  }
  ~RunningTask() override { Stop(); }

 protected:
  uint32_t ExecuteTask() override { return 0; }
};

class SynchronizationStartTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    Script();
    device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
  }
  // The storage's answers: its snapshot support, the mode of its first-level cache and its
  // snapshot list (one synchronous snapshot of sync id 9); every other request is taken.
  void Script() {
    storage_.script = [this](const ssc::Pairs& request) {
      const std::string& name = request[0].first;
      if (name == "StorageFeaturesInfo") {
        return SnapshotStorageAnswer{
            {{"StorageIsSnapshotSupported", snapshots_ ? "Yes" : "No"}}};
      }
      if (name == "StorageGetCacheSettings") {
        return SnapshotStorageAnswer{{{"StorageCacheMode", std::to_string(cache_mode_)}}};
      }
      if (name == "GetSnapshotsList") {
        return SnapshotStorageAnswer{ListOf({Offset(4, 9, kSnapshotTypeSynchronous)})};
      }
      return SnapshotStorageAnswer{{{name, "Completed"}}};
    };
    ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
  }
  // A synchronizer of priority `id` that accepts the request.
  CHAPartnerNode* Synchronizer(uint32_t id, uint32_t status = HA_SYNC_STATUS_SYNCHRONIZED) {
    CHAPartnerNode* node = LinkSnapshotPartner(*device_, partners_, id, status, SYNCH_MIRROR);
    partners_.back()->lun().AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                                          SeenSynchronizing());
    partners_.back()->lun().AnswerControl(
        COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
        AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20));
    return node;
  }
  size_t CacheQueries() const { return Sent("StorageGetCacheSettings").size(); }

  bool snapshots_ = false;
  uint32_t cache_mode_ = 0;  // none
};

TEST_F(SynchronizationStartTest, ARequestWithoutAKnownSynchronizerGoesToTheFirstSynchronizedMirror) {
  Synchronizer(2, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  Synchronizer(3);
  EXPECT_EQ(device_->SynchronizeCurrentNode(kUnknownTarget, HA_SYNC_TYPE_FULL, 0), 0u);
  EXPECT_TRUE(SentRequests(lun(0)).empty());
  EXPECT_EQ(SentRequests(lun(1)), (std::vector<SentRequest>{{HA_SYNC_TYPE_FULL, 0}}));
  // Both storage partners were asked whether they synchronize this node already.
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_GET_BOOL_FLAG_VALUE), 1u);
  EXPECT_EQ(lun(1).ControlCount(COMMAND_HA_GET_BOOL_FLAG_VALUE), 1u);
  // The node was taken out of service for the synchronisation, and told the partners so.
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(lun(1).ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 1u);
}

TEST_F(SynchronizationStartTest, RefusalsBeforeTheShutdownLeaveTheNodeServing) {
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t own_status;
    uint32_t synchronizer_status;
    uint32_t expected;
  };
  const Case cases[] = {
      {"clear is no synchronisation from a partner", HA_SYNC_TYPE_CLEAR,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, HA_SYNC_STATUS_SYNCHRONIZED, 1630},
      {"as is neither", HA_SYNC_TYPE_AS_IS, HA_SYNC_STATUS_NOT_SYNCHRONIZED,
       HA_SYNC_STATUS_SYNCHRONIZED, 1630},
      {"a snapshot type without storage snapshots", HA_SYNC_TYPE_SNAPSHOT,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, HA_SYNC_STATUS_SYNCHRONIZED, 1630},
      {"an unknown type", 9, HA_SYNC_STATUS_NOT_SYNCHRONIZED, HA_SYNC_STATUS_SYNCHRONIZED, 1630},
      {"already synchronized", HA_SYNC_TYPE_FULL, HA_SYNC_STATUS_SYNCHRONIZED,
       HA_SYNC_STATUS_SYNCHRONIZED, 1247},
      {"already synchronizing", HA_SYNC_TYPE_FULL, HA_SYNC_STATUS_SYNCHRONIZING,
       HA_SYNC_STATUS_SYNCHRONIZED, 183},
      {"the synchronizer is synchronizing", HA_SYNC_TYPE_FULL, HA_SYNC_STATUS_NOT_SYNCHRONIZED,
       HA_SYNC_STATUS_SYNCHRONIZING, 1352},
      {"the synchronizer is not synchronized", HA_SYNC_TYPE_FULL,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1352},
  };
  CHAPartnerNode* synchronizer = Synchronizer(2);
  for (const Case& c : cases) {
    device_->set_is_node_active(true);
    device_->set_sync_status(c.own_status);
    synchronizer->SetSyncStatus(c.synchronizer_status);
    EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, c.type, 0), c.expected) << c.what;
    EXPECT_TRUE(device_->get_is_node_active()) << c.what;
  }
  EXPECT_TRUE(SentRequests(lun(0)).empty());
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 0u);
  // Told to go on although synchronized, the node is shut down and synchronized again.
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  synchronizer->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(device_->SynchronizeCurrentNode(synchronizer, "", HA_SYNC_TYPE_FULL, 0, true), 0u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(SentRequests(lun(0)).size(), 1u);
}

TEST_F(SynchronizationStartTest, WitnessAndHeartbeatNodesRefuseAnySynchronisation) {
  for (const uint32_t type : {uint32_t{WITNESS_NODE}, uint32_t{HEARTBEAT_NODE}}) {
    Make(type);
    EXPECT_EQ(device_->SynchronizeCurrentNode("", HA_SYNC_TYPE_FULL, 0), 5u) << type;
  }
}

TEST_F(SynchronizationStartTest, AReplicaIsSynchronizedByItsReplicatorAlone) {
  Make(ASYNCH_REPLICA);
  Script();
  // Priority 2 is the lowest mirror: the replicator, not synchronized yet.
  CHAPartnerNode* replicator = Synchronizer(2, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  Synchronizer(3);
  EXPECT_EQ(device_->SynchronizeCurrentNode("", HA_SYNCH_TYPE_FAST, 0), 1168u);
  replicator->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(device_->SynchronizeCurrentNode("", HA_SYNCH_TYPE_FAST, 0), 0u);
  // A replica always takes the whole range.
  EXPECT_EQ(SentRequests(lun(0)), (std::vector<SentRequest>{{HA_SYNC_TYPE_FULL, 0}}));
  EXPECT_TRUE(SentRequests(lun(1)).empty());
}

TEST_F(SynchronizationStartTest, RunningSnapshotCreationOrDeletionTasksBlockTheStart) {
  struct Case {
    uint32_t task_type;
    uint32_t expected;
  };
  const Case cases[] = {{kTaskGlobalCreateSnapshot, 0}, {kTaskCreateSnapshot, 170},
                        {kTaskDeleteSnapshot, 170}, {kTaskDeleteSnapshotsWithExceptions, 170}};
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    Script();
    Synchronizer(2);
    device_->AddAsyncTask(new RunningTask(device_->GetUniqueAsyncTaskID(), c.task_type));
    EXPECT_EQ(device_->SynchronizeCurrentNode("", HA_SYNC_TYPE_FULL, 0), c.expected)
        << c.task_type;
  }
}

TEST_F(SynchronizationStartTest, APartnerThatSynchronizesThisNodeAlreadyRefusesTheStart) {
  Synchronizer(2);
  Synchronizer(3);
  lun(1).AnswerControl(COMMAND_HA_GET_BOOL_FLAG_VALUE, AnswerWords({1}, 12));
  EXPECT_EQ(device_->SynchronizeCurrentNode("", HA_SYNC_TYPE_FULL, 0), 1242u);
  EXPECT_TRUE(device_->get_is_node_active());
}

// This node (priority 1) reaches the synchronizer (priority 2) on both channels; the third node
// is unreachable and answers through the synchronizer.
TEST_F(SynchronizationStartTest, AnUnreachableMirrorWithTheBetterClaimRefusesTheStart) {
  struct Case {
    const char* what;
    uint32_t rival_priority;
    bool answers;
    ScriptedAnswer ping;
    uint32_t expected;
  };
  const Case cases[] = {
      {"no answer", 0, false, Good(), 0},
      {"active", 3, true, RivalPing(1, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 1), 1201},
      {"synchronized", 3, true, RivalPing(0, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1), 1201},
      {"more synchronous partners", 3, true, RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 2, 1),
       1201},
      {"more heartbeat partners", 3, true, RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 2),
       1201},
      {"a lower priority number", 0, true, RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 1),
       1201},
      {"an equal priority number", 1, true, RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 1),
       0},
      {"a higher priority number", 3, true, RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 1),
       0},
      {"fewer synchronous partners", 0, true,
       RivalPing(0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 0, 1), 0},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    Script();
    device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
    Synchronizer(2);
    device_->AddPartnerNode(c.rival_priority + 1, SYNCH_MIRROR, kUnknownTarget, 0, 0, 15,
                            c.rival_priority);
    if (c.answers) partners_.back()->lun().AnswerControl(COMMAND_HA_HB_PING, c.ping);
    EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNC_TYPE_FULL, 0), c.expected)
        << c.what;
    EXPECT_EQ(SentRequests(partners_.back()->lun()).size(), c.expected == 0 ? 1u : 0u) << c.what;
  }
}

TEST_F(SynchronizationStartTest, FastOnSnapshotStorageStartsFromTheLastSynchronousSnapshot) {
  snapshots_ = true;
  Script();
  Synchronizer(2);
  AnswerPartnerList(lun(0), {9});
  EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNCH_TYPE_FAST, 77), 0u);
  EXPECT_EQ(SentRequests(lun(0)), (std::vector<SentRequest>{{HA_SYNC_TYPE_SNAPSHOT, 9}}));
  EXPECT_FALSE(device_->CheckSyncTypeAvailableLocaly(HA_SYNC_TYPE_FULL));
  EXPECT_FALSE(device_->CheckSyncTypeAvailableLocaly(HA_SYNCH_TYPE_FAST));
  EXPECT_TRUE(device_->CheckSyncTypeAvailableLocaly(HA_SYNC_TYPE_SNAPSHOT));
}

TEST_F(SynchronizationStartTest, FastAfterAnUncleanShutdownWithAWriteBackCacheIsSentAsFull) {
  struct Case {
    const char* what;
    bool clean_shutdown;
    uint32_t cache_mode;
    uint32_t sent_type;
    size_t cache_queries;
  };
  const Case cases[] = {
      {"unclean, write-back", false, 1, HA_SYNC_TYPE_FULL, 1},
      {"unclean, no cache", false, 0, HA_SYNCH_TYPE_FAST, 1},
      {"clean, write-back not asked", true, 1, HA_SYNCH_TYPE_FAST, 0},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    cache_mode_ = c.cache_mode;
    Script();
    Synchronizer(2);
    device_->set_is_node_correct_shutdown(c.clean_shutdown);
    storage_.requests.clear();
    EXPECT_EQ(device_->CheckSyncTypeAvailableLocaly(HA_SYNCH_TYPE_FAST),
              c.sent_type == HA_SYNCH_TYPE_FAST)
        << c.what;
    storage_.requests.clear();
    EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNCH_TYPE_FAST, 0), 0u)
        << c.what;
    EXPECT_EQ(SentRequests(lun(partners_.size() - 1)), (std::vector<SentRequest>{{c.sent_type, 0}}))
        << c.what;
    EXPECT_EQ(CacheQueries(), c.cache_queries) << c.what;
  }
}

// A node back from an unclean stop that no synchronisation has brought in step since may hold
// writes it made alone, of which no partner holds a mark: a fast run, or a snapshot run from
// its last synchronous snapshot, would leave them there, so it asks for the full run, with
// storage snapshots or without. Once a synchronisation has restored it, fast runs are asked
// again.
TEST_F(SynchronizationStartTest, AFastRequestAfterAnUncleanStopIsSentAsFullUntilASynchronisationRestoresTheNode) {
  struct Case {
    const char* what;
    bool snapshots;
    bool unmarked;
    SentRequest sent;
  };
  const Case cases[] = {
      {"unclean, no storage snapshots", false, true, {HA_SYNC_TYPE_FULL, 0}},
      {"unclean, from a synchronous snapshot", true, true, {HA_SYNC_TYPE_FULL, 0}},
      {"restored since, no storage snapshots", false, false, {HA_SYNCH_TYPE_FAST, 0}},
      {"restored since, from a synchronous snapshot", true, false, {HA_SYNC_TYPE_SNAPSHOT, 9}},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    snapshots_ = c.snapshots;
    Script();
    CHAPartnerNode* synchronizer = Synchronizer(2);
    if (c.snapshots) AnswerPartnerList(lun(partners_.size() - 1), {9});
    device_->set_is_node_correct_shutdown(true);
    device_->set_own_writes_unmarked(true);
    if (!c.unmarked) {
      // The synchronisation ended: the synchronizer counts this node synchronized.
      lun(partners_.size() - 1)
          .ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         {AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20)});
      ASSERT_EQ(device_->RestoreCurrentNode(synchronizer), 0u) << c.what;
      device_->ShutdownCurrentNode(true, true, nullptr, true);
    }
    storage_.requests.clear();
    EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNCH_TYPE_FAST, 0), 0u) << c.what;
    EXPECT_EQ(SentRequests(lun(partners_.size() - 1)), std::vector<SentRequest>{c.sent}) << c.what;
  }
}

TEST_F(SynchronizationStartTest, AFastRequestOfANeverActiveNodeWithItsTrackerRunningIsSentAsFull) {
  device_ = std::make_unique<DispatchDevice>(SYNCH_MIRROR);
  ASSERT_EQ(device_->BindStorage(&record_), 0u);
  Script();
  Synchronizer(2);
  device_->set_is_node_correct_shutdown(false);
  device_->tracker_state = 1;
  EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNCH_TYPE_FAST, 0), 0u);
  EXPECT_EQ(SentRequests(lun(0)), (std::vector<SentRequest>{{HA_SYNC_TYPE_FULL, 0}}));
}

TEST_F(SynchronizationStartTest, AStartTheSynchronizerDoesNotConfirmFailsWithTheNodeShutDown) {
  LinkSnapshotPartner(*device_, partners_, 2, HA_SYNC_STATUS_SYNCHRONIZED, SYNCH_MIRROR);
  // The synchronizer sees this node as not synchronized: it did not start.
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       AnswerWords({HA_SYNC_STATUS_NOT_SYNCHRONIZED, 0, 0, 0, 0}, 20));
  EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNC_TYPE_FULL, 0), 4320u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST), 1u);
  // Refused outright by the synchronizer: it is not asked to confirm.
  device_->set_is_node_active(true);
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_REQUEST, CheckCondition(0x05, 0x24, 0));
  EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNC_TYPE_FULL, 0), 4320u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST), 1u);
  // A synchronizer that no longer answers at all.
  device_->set_is_node_active(true);
  partners_.back()->Stop();
  EXPECT_EQ(device_->SynchronizeCurrentNode(kPartnerTarget, HA_SYNC_TYPE_FULL, 0), 1229u);
}

// A node that leaves hands each synchronizer it asks the blocks it marked for that one, before
// its request: writes it made alone while leaving are on its storage only. A synchronizer that
// refuses the request (it does not know this node's latest state yet) keeps what it was handed,
// which it would copy from itself at most; the one asked next is handed the marks this node
// holds for it, not the first one's, and the marks stay here for a later run.
TEST_F(SynchronizationStartTest, EachSynchronizerAskedIsHandedTheBlocksMarkedForItBeforeTheRequest) {
  CHAPartnerNode* refusing = Synchronizer(2);
  CHAPartnerNode* taking = Synchronizer(3);
  const uint32_t block = CHAPartnerNode::SyncBlockSectors(512);
  for (CHAPartnerNode* partner : {refusing, taking}) {
    uint64_t marked = 0;
    ASSERT_EQ(partner->SyncBitMap().GetChangedRegionsCount(&marked), 0u);
    ASSERT_EQ(marked, 0u);
  }
  refusing->MarkSyncStorageRegion(0, block);
  refusing->MarkSyncStorageRegion(2 * uint64_t{block}, 1);
  taking->MarkSyncStorageRegion(5 * uint64_t{block}, 2 * block);
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_REQUEST, CheckCondition(0x02, 0x28, 0));
  EXPECT_NE(device_->SynchronizeCurrentNode(refusing, "", HA_SYNCH_TYPE_FAST, 0, false), 0u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(HandedRegions(lun(0)),
            (std::vector<HandedRegion>{{0, block, true}, {2 * uint64_t{block}, block, true}}));
  EXPECT_TRUE(HandedRegions(lun(1)).empty()) << "a synchronizer not asked was handed marks";

  EXPECT_EQ(device_->SynchronizeCurrentNode(taking, "", HA_SYNCH_TYPE_FAST, 0, false), 0u);
  EXPECT_EQ(HandedRegions(lun(1)),
            (std::vector<HandedRegion>{{5 * uint64_t{block}, 2 * block, true}}));
  EXPECT_EQ(HandedRegions(lun(0)).size(), 2u) << "the refusing synchronizer was handed more";
  EXPECT_LT(FirstArrivalOf(lun(1), COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE),
            FirstArrivalOf(lun(1), COMMAND_HA_SYNCHRONIZATION_REQUEST))
      << "the request went before the marks";
  EXPECT_EQ(SentRequests(lun(1)), (std::vector<SentRequest>{{HA_SYNCH_TYPE_FAST, 0}}));
  uint64_t kept = 0;
  ASSERT_EQ(refusing->SyncBitMap().GetChangedRegionsCount(&kept), 0u);
  EXPECT_EQ(kept, 2u);
  ASSERT_EQ(taking->SyncBitMap().GetChangedRegionsCount(&kept), 0u);
  EXPECT_EQ(kept, 2u);
}

TEST_F(SynchronizationStartTest, SettingsAreToldToEveryPartnerAndTakenOnlyWhenAllCanBeReached) {
  Synchronizer(2);
  Synchronizer(3);
  // Without a header the value is applied but cannot be kept (50).
  EXPECT_EQ(device_->SetSynchronizationDelay(120, true), 50u);
  EXPECT_EQ(device_->GetSyncDelay(), 120u);
  EXPECT_EQ(device_->SetSynchronizationTrafficShare(100, true), 50u);
  EXPECT_EQ(device_->traffic_balancer.client_info().share, 0u);
  EXPECT_EQ(device_->traffic_balancer.get_traffic_info().share, 100u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY), 1u) << i;
    EXPECT_EQ(lun(i).ControlCount(COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY), 1u)
        << i;
  }
  EXPECT_EQ(device_->SetSynchronizationTrafficShare(101, true), 87u);
  EXPECT_EQ(device_->traffic_balancer.client_info().share, 0u);

  // One partner down: nobody is told and nothing changes.
  device_->AddPartnerNode(5, SYNCH_MIRROR, kUnknownTarget, 0, 0, 15, 4);
  EXPECT_EQ(device_->SetSynchronizationDelay(300, true), 1229u);
  EXPECT_EQ(device_->SetSynchronizationTrafficShare(30, true), 1229u);
  EXPECT_EQ(device_->GetSyncDelay(), 120u);
  EXPECT_EQ(device_->traffic_balancer.client_info().share, 0u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY), 1u);
  // A partner's notice changes this node without telling anyone.
  EXPECT_EQ(device_->SetSynchronizationDelay(300, false), 50u);
  EXPECT_EQ(device_->GetSyncDelay(), 300u);
}

}  // namespace
}  // namespace duplane::testing
