// The automatic synchronisation and the cache control of a device over a scripted storage with
// scripted partners reached by real logins on loopback: one cycle at a time as the threads run
// them, and the threads' start, stop and permit barrier on a hand-moved clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "platform/os/clock.h"

namespace duplane::testing {
namespace {

// The types of the synchronisation requests that reached a partner, in order.
std::vector<uint32_t> RequestedTypes(ScriptedLun& lun) {
  std::vector<uint32_t> types;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND &&
        arrived.cdb[1] == COMMAND_HA_SYNCHRONIZATION_REQUEST) {
      types.push_back(static_cast<uint32_t>(DecodePartnerControlCdb(arrived.cdb.data())->parameter &
                                            0xFF));
    }
  }
  return types;
}

class WorkerThreadsTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    storage_.script = [this](const ssc::Pairs& request) {
      const std::string& name = request[0].first;
      if (name == "StorageFeaturesInfo") {
        return SnapshotStorageAnswer{{{"StorageIsSnapshotSupported", snapshots_ ? "Yes" : "No"}}};
      }
      if (name == "StorageGetCacheSettings") {
        return SnapshotStorageAnswer{{{"StorageCacheMode", write_back_ ? "1" : "0"}}};
      }
      if (name == "StorageEnableCache" && refuse_enable_) {
        return SnapshotStorageAnswer{{{name, "Failed: operation cannot be completed."}}};
      }
      return SnapshotStorageAnswer{{{name, "Completed"}}};
    };
    ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
    device_->set_is_node_correct_shutdown(true);
  }
  void TearDown() override {
    CSyncScheduler::Instance().ResetSyncPermit(device_.get());
    ScriptedSnapshotDeviceTest::TearDown();
  }
  size_t Switches(const char* name) const { return Sent(name).size(); }

  bool snapshots_ = false;
  bool write_back_ = true;
  bool refuse_enable_ = false;
};

TEST_F(WorkerThreadsTest, TheCacheIsOnOnlyWhileThisNodeAndAMirrorAreSynchronized) {
  CHAPartnerNode* mirror = Link(2);
  mirror->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  bool applied = false;
  device_->ControlCacheCycle(&applied);
  EXPECT_EQ(Switches("StorageEnableCache"), 0u);
  // The mirror becomes synchronized: on at the next cycle, tried again while the storage refuses.
  mirror->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  refuse_enable_ = true;
  device_->ControlCacheCycle(&applied);
  device_->ControlCacheCycle(&applied);
  EXPECT_FALSE(applied);
  EXPECT_EQ(Switches("StorageEnableCache"), 2u);
  refuse_enable_ = false;
  device_->ControlCacheCycle(&applied);
  device_->ControlCacheCycle(&applied);
  EXPECT_TRUE(applied);
  EXPECT_EQ(Switches("StorageEnableCache"), 3u);
  // This node drops out of synchronisation: off.
  device_->set_sync_status(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  device_->ControlCacheCycle(&applied);
  EXPECT_FALSE(applied);
  EXPECT_EQ(Switches("StorageDisableCache"), 1u);
}

TEST_F(WorkerThreadsTest, TheCacheControlRunsOnlyForAWriteBackCacheAndOnce) {
  write_back_ = false;
  EXPECT_EQ(device_->RunThreadControlCache(), 0u);
  EXPECT_FALSE(device_->IsControlCacheRunning());
  write_back_ = true;
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  EXPECT_EQ(device_->RunThreadControlCache(), 0u);
  EXPECT_TRUE(device_->IsControlCacheRunning());
  EXPECT_EQ(device_->RunThreadControlCache(), 6u);
  device_->StopThreadControlCache();
  EXPECT_FALSE(device_->IsControlCacheRunning());
}

TEST_F(WorkerThreadsTest, AFastTypeThePartnerLacksIsAskedForAgainAsFull) {
  CSyncScheduler::Instance().EnablePermit();
  Link(2);
  // Fast is not available on the partner, full is.
  lun(0).ScriptControl(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE,
                       {AnswerWords({0}, 4), AnswerWords({1}, 4)});
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       AnswerWords({HA_SYNC_STATUS_SYNCHRONIZING, 0, 1, 0, 0}, 20));
  device_->AutoSyncCycle();
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE), 2u);
  EXPECT_EQ(RequestedTypes(lun(0)), std::vector<uint32_t>{HA_SYNC_TYPE_FULL});
}

TEST_F(WorkerThreadsTest, TheSnapshotTypeHasNoFallback) {
  CSyncScheduler::Instance().EnablePermit();
  snapshots_ = true;
  ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
  Link(2);
  lun(0).AnswerControl(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE, AnswerWords({0}, 4));
  device_->AutoSyncCycle();
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE), 1u);
  EXPECT_TRUE(RequestedTypes(lun(0)).empty());
}

// A node out of step that gave its partner up before it went out itself holds it not
// synchronized and so never asks it; the partner, which holds the copy, waits to be asked. The
// restore's answer breaks that only for a partner that reports itself in step, in its header
// and live.
TEST_F(WorkerThreadsTest, AGivenUpPartnerInStepIsAskedForTheSynchronisationOfANodeOutOfStep) {
  struct Case {
    const char* what;
    uint32_t header_own;
    uint32_t live;
    bool serving;
    bool asked;
  };
  const Case cases[] = {
      {"in step in its header and live", 1, HA_SYNC_STATUS_SYNCHRONIZED, false, true},
      {"in step in its header, synchronizing live", 1, HA_SYNC_STATUS_SYNCHRONIZING, false, false},
      {"in step in its header, out live", 1, HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, false},
      {"out in its header, in step live", 0, HA_SYNC_STATUS_SYNCHRONIZED, false, false},
      // A node that serves went on without the partner: the partner misses its writes.
      {"this node serving", 1, HA_SYNC_STATUS_SYNCHRONIZED, true, false},
  };
  CSyncScheduler::Instance().EnablePermit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& linked : partners_) linked->lun().ReleaseHeld();
    device_.reset();
    partners_.clear();
    Make(SYNCH_MIRROR);
    ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
    device_->set_is_node_correct_shutdown(true);
    device_->set_is_node_active(c.serving);
    device_->set_sync_status(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    CHAPartnerNode* partner = Link(2);
    partner->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    // The partner holds this node out and, as its header or live view has it, itself in step.
    lun(0).AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST,
                         AnswerWords({0, c.header_own, 0}, 12));
    lun(0).AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         AnswerWords({c.live, 0, 1, 0, 0}, 20));
    lun(0).AnswerControl(COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE, AnswerWords({1}, 4));
    lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         AnswerWords({HA_SYNC_STATUS_SYNCHRONIZING, 0, 1, 0, 0}, 20));
    device_->AutoSyncCycle();
    device_->AutoSyncCycle();
    EXPECT_EQ(!RequestedTypes(lun(0)).empty(), c.asked);
    EXPECT_EQ(partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED, c.asked);
    CSyncScheduler::Instance().ResetSyncPermit(device_.get());
  }
}

// Each automatic synchronisation cycle of a node in step asks a partner it counts out to leave.
// While a slow partner keeps one request's ping waiting, the cycles after it add no request of
// their own: the one under way asks once more when it is done. Each handed over, they piled up
// (two dozen at once on the rows' quarter-second cycle), and their pings and relays kept the
// links of all three nodes waiting on each other until a node in step left the mirror.
TEST_F(WorkerThreadsTest, TheCyclesAskAPartnerCountedOutToLeaveOneRequestAtATime) {
  CSyncScheduler::Instance().EnablePermit();
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  CHAPartnerNode* counted_out = Link(2);
  counted_out->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  // Out of step and serving nothing: it is not asked to stop.
  lun(0).AnswerControl(COMMAND_HA_HB_PING,
                       AnswerWords({1, 0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 1, 1, 0, 0}, 28));
  lun(0).HoldControl(COMMAND_HA_HB_PING);
  device_->AutoSyncCycle();
  ASSERT_TRUE(Eventually([&] { return lun(0).Held() == 1; })) << "the partner was not pinged";
  for (int cycle = 0; cycle < 4; ++cycle) device_->AutoSyncCycle();
  lun(0).ReleaseHeld();  // answers the pings from here on
  ASSERT_TRUE(Eventually([&] { return lun(0).ControlCount(COMMAND_HA_HB_PING) >= 2; }))
      << "the cycles meanwhile did not have the request asked once more";
  device_.reset();  // waits for the requests handed over
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_HB_PING), 2u) << "a request of its own for each cycle";
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 0u);
}

// The permit barrier waits for the running automatic synchronisations: one that stopped counts
// no more, so that it cannot hold the others back.
TEST_F(WorkerThreadsTest, AStoppedAutomaticSynchronisationNoLongerCountsAmongTheRunning) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  const uint32_t running = CHADevice::AutoSyncThreadsRunning();
  const uint32_t waiting = CHADevice::AutoSyncThreadsWaiting();
  ASSERT_EQ(device_->RunThreadAutoSync(), 0u);
  EXPECT_EQ(device_->RunThreadAutoSync(), 6u);
  EXPECT_EQ(CHADevice::AutoSyncThreadsRunning(), running + 1);
  // A cycle, then the stop while the thread waits for the next one.
  clock.AwaitBlockedWaiters(1);
  clock.Advance(5000);
  clock.AwaitBlockedWaiters(1);
  device_->StopThreadAutoSync();
  EXPECT_FALSE(device_->IsAutoSyncRunning());
  EXPECT_EQ(CHADevice::AutoSyncThreadsRunning(), running);
  EXPECT_EQ(CHADevice::AutoSyncThreadsWaiting(), waiting);
}

}  // namespace
}  // namespace duplane::testing
