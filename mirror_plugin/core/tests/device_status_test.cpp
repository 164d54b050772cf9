/*
 * Checks how a device reacts to status changes and service notices, and which distributed locks it
 * gets. The device tests drive a RecordingDevice, whose overrides count calls or store event codes
 * instead of doing the work, and then compare those records with the expected ones. The lock tests
 * build DeviceLocks directly and play the partners by pushing ENTER and LEAVE commands under the
 * partners' sharer ids. One test goes through the process-wide synchronisation scheduler, so it
 * has to hand back whatever permit it takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/link/sync_scheduler.h"

namespace duplane {
namespace {

// A device of a chosen node type that records its events, thread starts and shutdowns.
class RecordingDevice final : public CHADevice {
 public:
  explicit RecordingDevice(uint32_t type) { set_node(1, type); }
  std::vector<uint16_t> events;
  int scheduler_starts = 0;
  int scheduler_stops = 0;
  int auto_sync_stops = 0;
  int shutdowns = 0;

  int ReportEventA(uint16_t code, const std::vector<std::string>&) override {
    events.push_back(code);
    return 0;
  }
  // Only counts and returns 0: the base version is not called, so a test sees that a start was
  // asked for without a scheduler thread running.
  uint32_t RunThreadScheduler() override {
    ++scheduler_starts;
    return 0;
  }
  void StopThreadScheduler() override { ++scheduler_stops; }
  void StopThreadAutoSync() override { ++auto_sync_stops; }
  void ShutdownCurrentNode(bool close_clients, bool notify, CHAPartnerNode* excluded,
                           bool synchronize_cache) override {
    // Clients go, partners are not told, nobody is excluded, the cache is not synchronised.
    EXPECT_TRUE(close_clients);
    EXPECT_FALSE(notify);
    EXPECT_EQ(excluded, nullptr);
    EXPECT_FALSE(synchronize_cache);
    ++shutdowns;
  }
};

TEST(DeviceStatusTest, AStatusChangeReportsItsEventAndAReplicaIsNeverSynchronized) {
  struct Case {
    uint32_t node_type;
    uint32_t set;
    // What get_sync_status returns afterwards, which can differ from the status that was set: a
    // replica told SYNCHRONIZED (1) stores 3.
    uint32_t stored;
    std::vector<uint16_t> events;
  };
  // Each row starts from status 3. A mirror set to 1 reports 773, to 2 reports 774, and to a value
  // outside the three named ones, such as 9, stores it and reports 772. A replica set to 1 ends at
  // 3, the status it had, so its event list stays empty.
  const Case cases[] = {
      {SYNCH_MIRROR, HA_SYNC_STATUS_SYNCHRONIZED, 1, {773}},
      {SYNCH_MIRROR, HA_SYNC_STATUS_SYNCHRONIZING, 2, {774}},
      {SYNCH_MIRROR, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 3, {}},  // the status it has already
      {SYNCH_MIRROR, 9, 9, {772}},
      {ASYNCH_REPLICA, HA_SYNC_STATUS_SYNCHRONIZED, 3, {}},
      {ASYNCH_REPLICA, HA_SYNC_STATUS_SYNCHRONIZING, 2, {774}},
  };
  for (const Case& c : cases) {
    // A new device for each row, so that the status starts at 3 again and no event of an earlier
    // row is left in the list.
    RecordingDevice device(c.node_type);
    device.set_sync_status(c.set);
    EXPECT_EQ(device.get_sync_status(), c.stored) << c.node_type << " " << c.set;
    EXPECT_EQ(device.events, c.events) << c.node_type << " " << c.set;
  }
  // A replica leaving 2 for 3 reports nothing either.
  RecordingDevice replica(ASYNCH_REPLICA);
  replica.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  // Unlike the replica row in the table, the stored status really changes here, from 2 to 3, and
  // the list must still hold just the 774 of the step before.
  replica.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(replica.events, (std::vector<uint16_t>{774}));
  EXPECT_EQ(replica.get_sync_status(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
}

TEST(DeviceStatusTest, LeavingSynchronizingGivesTheSynchronisationPermitBack) {
  // The scheduler is one shared instance that outlives this test, so a permit left behind would be
  // seen by whatever uses it next.
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  scheduler.EnablePermit();
  RecordingDevice device(SYNCH_MIRROR);
  ASSERT_TRUE(scheduler.RequestSyncPermit(&device, 1, HA_SYNC_TYPE_FULL));
  // The device goes from 3 to 1. It was not synchronizing, so the permit it holds must survive
  // this change.
  device.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_TRUE(scheduler.IsSyncPermitted(&device)) << "leaving 3 touched the scheduler";
  device.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  EXPECT_TRUE(scheduler.IsSyncPermitted(&device));
  // This time the change is from 2 to 1, and leaving 2 is what gives the permit back. The device
  // makes no call of its own to release it.
  device.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_FALSE(scheduler.IsSyncPermitted(&device));
  // Another device may have it now.
  RecordingDevice other(SYNCH_MIRROR);
  // A second device getting the permit shows that it is really free, not just that the first
  // device no longer counts as its holder.
  EXPECT_TRUE(scheduler.RequestSyncPermit(&other, 1, HA_SYNC_TYPE_FULL));
  // Handed back before the local device goes out of scope, because the scheduler lives on.
  EXPECT_TRUE(scheduler.ResetSyncPermit(&other));
}

TEST(DeviceStatusTest, TheFirstActivityIsRememberedAndThePercentOnlyOnChange) {
  RecordingDevice device(SYNCH_MIRROR);
  EXPECT_FALSE(device.get_is_node_was_active());
  device.set_is_node_active(true);
  // Going inactive clears the current flag only. The was-active flag, once set by the first
  // activation, stays true.
  device.set_is_node_active(false);
  EXPECT_FALSE(device.get_is_node_active());
  EXPECT_TRUE(device.get_is_node_was_active());
  device.SetSyncPercent(40);
  // Set after the percent on purpose: a new type must leave the 40 in place.
  device.SetSyncType(HA_SYNC_TYPE_FULL);
  EXPECT_EQ(device.GetSyncPercent(), 40u);
  EXPECT_EQ(device.GetSyncType(), uint32_t{HA_SYNC_TYPE_FULL});
}

// The service's warnings, in the orders the service may send them.
TEST(DeviceNotificationTest, WarningsTakeTheNodeOutAndOnlyAnAttachAfterADetachBringsItBack) {
  enum Notice { kDetach, kClose, kStop, kAttach };
  struct Case {
    std::vector<Notice> notices;
    // The flags as they stand after the last notice of the row, not at each step.
    bool pre_detach, pre_close, pre_stop;
    int shutdowns;
    int scheduler_starts;
  };
  // In the first row the detach shuts the node down once, then the attach clears the flag and
  // starts the scheduler once. In the third, detach and close give two shutdowns, and the attach
  // does nothing while the close stands: the detach flag stays set and the start count stays 0.
  const Case cases[] = {
      {{kDetach, kAttach}, false, false, false, 1, 1},
      {{kAttach}, false, false, false, 0, 0},  // no detach before: nothing starts twice
      {{kDetach, kClose, kAttach}, true, true, false, 2, 0},
      {{kDetach, kStop, kAttach}, true, false, true, 2, 0},
      {{kClose, kStop}, false, true, true, 2, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    RecordingDevice device(SYNCH_MIRROR);
    for (Notice notice : c.notices) {
      if (notice == kDetach) device.PreDetachDeviceNofify();
      if (notice == kClose) device.PreCloseDeviceNofify();
      if (notice == kStop) device.PreStopServiceNofify();
      if (notice == kAttach) device.AttachDeviceNofify();
    }
    EXPECT_EQ(device.GetPreDetachDeviceFlag(), c.pre_detach) << "case " << i;
    EXPECT_EQ(device.GetPreCloseDeviceFlag(), c.pre_close) << "case " << i;
    EXPECT_EQ(device.GetPreStopServiceFlag(), c.pre_stop) << "case " << i;
    EXPECT_EQ(device.shutdowns, c.shutdowns) << "case " << i;
    // Each warning stops both threads and shuts the node down once, so all three counters share
    // one expected number.
    EXPECT_EQ(device.scheduler_stops, c.shutdowns) << "case " << i;
    EXPECT_EQ(device.auto_sync_stops, c.shutdowns) << "case " << i;
    EXPECT_EQ(device.scheduler_starts, c.scheduler_starts) << "case " << i;
  }
}

TEST(DeviceNotificationTest, AClosingDeviceIgnoresTheAttachAndASecondCloseIsDoneAtOnce) {
  RecordingDevice device(HEARTBEAT_NODE);
  device.PreDetachDeviceNofify();
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
  EXPECT_TRUE(device.GetDeviceClosingFlag());
  // The same detach and attach pair restarts an open device. Here the closing flag wins, so the
  // detach flag stays set and no scheduler starts.
  device.AttachDeviceNofify();
  EXPECT_TRUE(device.GetPreDetachDeviceFlag());
  EXPECT_EQ(device.scheduler_starts, 0);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
}

// Which locks each node type gets, and how the receivers' ids map onto them.
TEST(DeviceLocksTest, EachNodeTypeGetsItsLocksAndOnlyTheDevicesIdsAreMapped) {
  const uint16_t sections[] = {kSectionReservation, kSectionSnapshots, kSectionRestore,
                               kSectionFailover,    kSectionCompareAndWrite, kSectionSnapshotList,
                               kSectionAux,         kSectionCopyOffload};
  struct Case {
    uint32_t node_type;
    size_t sections;
    size_t single_writers;
  };
  // A synchronous mirror has all eight sections and both single-writer locks, a replica two
  // sections and one single-writer lock, and heartbeat and witness nodes none.
  for (const Case& c : {Case{SYNCH_MIRROR, 8, 2}, Case{ASYNCH_REPLICA, 2, 1},
                        Case{HEARTBEAT_NODE, 0, 0}, Case{WITNESS_NODE, 0, 0}}) {
    DeviceLocks locks(c.node_type, 3);
    size_t made = 0;
    for (uint16_t id : sections) {
      bool mapped = false;
      // A null result and an unmapped id are different answers. For a heartbeat node every id here
      // is mapped although no lock stands behind it.
      if (CDistributedCriticalSection* section = locks.Section(id, &mapped)) {
        // Guards against two ids being crossed, which the count alone would not show.
        EXPECT_EQ(section->id(), id);
        ++made;
      }
      EXPECT_TRUE(mapped) << id;
    }
    EXPECT_EQ(made, c.sections) << c.node_type;
    size_t writers = 0;
    for (uint16_t id : {kSingleWriterPartners, kSingleWriterAlua}) {
      bool mapped = false;
      if (locks.SingleWriter(id, &mapped) != nullptr) ++writers;
      EXPECT_TRUE(mapped);
    }
    EXPECT_EQ(writers, c.single_writers) << c.node_type;
    if (c.node_type == ASYNCH_REPLICA) {
      // The counts do not say which locks a replica has, so they are named here.
      EXPECT_NE(locks.m_pDistCritSectSnapshots, nullptr);
      EXPECT_NE(locks.m_pDistCritSectRestore, nullptr);
      EXPECT_NE(locks.m_pDistSWMR, nullptr);
    }
  }
  DeviceLocks locks(SYNCH_MIRROR, 3);
  // Starts as true so that the false expected below must have been written by the lookup.
  bool mapped = true;
  // The two lookups do not share ids: a single-writer id is unknown to Section, and a section id
  // is unknown to SingleWriter.
  EXPECT_EQ(locks.Section(kSingleWriterPartners, &mapped), nullptr);
  EXPECT_FALSE(mapped);
  EXPECT_EQ(locks.SingleWriter(kSectionAux, &mapped), nullptr);
  EXPECT_FALSE(mapped);
  // The local sharer id is the priority + 0xD0: a partner's ENTER from priority 4 is known only
  // once its sharer is registered.
  EXPECT_EQ(locks.m_pDistCritSectAux->PushCommandFromSharer(DistributedSharerId(4),
                                                            DIST_CRIT_SECTION_COMMAND_ID_ENTER, 1),
            kDistributedRefused);
}

// A removed partner's sharer leaves every lock it was registered with: its commands are
// refused again, and the other partner's still reach the locks.
TEST(DeviceLocksTest, ARemovedPartnersSharersLeaveEveryLock) {
  DeviceLocks locks(SYNCH_MIRROR, 3);
  ASSERT_TRUE(locks.AddPartner(nullptr, 4, true, nullptr));
  // The third argument tells whether both nodes are synchronous mirrors, as ShareLocksWithPartners
  // passes it. Partner 5 is added without it and still reaches the restore section.
  ASSERT_TRUE(locks.AddPartner(nullptr, 5, false, nullptr));
  // An entry that leaves again at once, so that no removed sharer keeps a section.
  const auto enter = [&](CDistributedCriticalSection* section, uint32_t priority) {
    const uint32_t entered = section->PushCommandFromSharer(DistributedSharerId(priority),
                                                            DIST_CRIT_SECTION_COMMAND_ID_ENTER, 1);
    // The LEAVE names the same entry, 1, and the answer returned is still that of the ENTER. Were
    // partner 5 left inside the restore section, partner 4 would be refused there because of the
    // owner, and the check after the removal would prove nothing.
    if (entered == kDistributedAccepted) {
      section->PushCommandFromSharer(DistributedSharerId(priority),
                                     DIST_CRIT_SECTION_COMMAND_ID_LEAVE, 1);
    }
    return entered;
  };
  EXPECT_EQ(enter(locks.m_pDistCritSectAux.get(), 4), kDistributedAccepted);
  EXPECT_EQ(enter(locks.m_pDistCritSectRestore.get(), 5), kDistributedAccepted);
  locks.RemovePartner(4, true);
  for (CDistributedCriticalSection* section :
       {locks.m_pDistCritSectAux.get(), locks.m_pDistCritSectRestore.get(),
        locks.m_pDistCritSectSnapshots.get(), locks.m_pDistCritSectReservation.get()}) {
    EXPECT_EQ(enter(section, 4), kDistributedRefused) << section->id();
  }
  EXPECT_EQ(enter(locks.m_pDistCritSectRestore.get(), 5), kDistributedAccepted);
  // Asserted rather than expected, because the next line indexes the list.
  ASSERT_EQ(locks.section_sharers.size(), 1u);
  EXPECT_EQ(locks.section_sharers[0]->GetId(), DistributedSharerId(5));
  ASSERT_EQ(locks.writer_sharers.size(), 1u);
  EXPECT_EQ(locks.writer_sharers[0]->GetId(), DistributedSharerId(5));
  locks.RemovePartner(9, true);  // no such partner: nothing changes
  EXPECT_EQ(locks.section_sharers.size(), 1u);
}

// A partner removed while it holds sections leaves none of them held: the next partner enters.
TEST(DeviceLocksTest, APartnerRemovedWhileHoldingSectionsLeavesThemFree) {
  DeviceLocks locks(SYNCH_MIRROR, 3);
  ASSERT_TRUE(locks.AddPartner(nullptr, 4, true, nullptr));
  ASSERT_TRUE(locks.AddPartner(nullptr, 5, true, nullptr));
  // Plain pointers into locks, which owns the sections. They are used again after the removal,
  // which takes out the partner's sharers and not the sections.
  const std::vector<CDistributedCriticalSection*> sections = {
      locks.m_pDistCritSectAux.get(), locks.m_pDistCritSectRestore.get(),
      locks.m_pDistCritSectReservation.get()};
  for (CDistributedCriticalSection* section : sections) {
    // No LEAVE follows, so partner 4 is still the owner of all three sections when it is removed.
    ASSERT_EQ(section->PushCommandFromSharer(DistributedSharerId(4),
                                             DIST_CRIT_SECTION_COMMAND_ID_ENTER, 1),
              kDistributedAccepted);
    // Any answer but accepted will do here, refused or busy: what counts is that partner 5 is kept
    // out.
    ASSERT_NE(section->PushCommandFromSharer(DistributedSharerId(5),
                                             DIST_CRIT_SECTION_COMMAND_ID_ENTER, 1),
              kDistributedAccepted)
        << "held by the first partner";
  }
  locks.RemovePartner(4, true);
  for (CDistributedCriticalSection* section : sections) {
    // The very command that was turned away above now succeeds, with no LEAVE from partner 4 and
    // no time-out waited for in between.
    EXPECT_EQ(section->PushCommandFromSharer(DistributedSharerId(5),
                                             DIST_CRIT_SECTION_COMMAND_ID_ENTER, 1),
              kDistributedAccepted)
        << section->id();
  }
}

}  // namespace
}  // namespace duplane
