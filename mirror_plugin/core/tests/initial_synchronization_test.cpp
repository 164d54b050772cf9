// The initial synchronisation of a new device over a scripted storage: the sync-after-creation
// thread on a hand-moved clock (its waits for the partners and the storage, the command state
// it reports), and the clearing and the as-is declaration against scripted partners reached by
// real logins on loopback.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "platform/os/clock.h"

namespace duplane::testing {
namespace {

constexpr char kUnlinkedTarget[] = "iqn.2026-12.local.lumivane:unlinked";
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kWrite16 = 0x8A;
constexpr uint32_t kStepSectors = 2048;  // 1 MiB of 512-byte sectors

// The regions of the clear commands that reached a partner, in order: first sector and count.
std::vector<std::pair<uint64_t, uint32_t>> ClearedRegions(ScriptedLun& lun) {
  std::vector<std::pair<uint64_t, uint32_t>> regions;
  for (const ArrivedCommand& arrived : lun.Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND || arrived.cdb[1] != COMMAND_HA_CLEAR) {
      continue;
    }
    uint64_t first = 0;
    uint32_t count = 0;
    for (int i = 0; i < 8; ++i) first |= uint64_t{arrived.data.at(i)} << (8 * i);
    for (int i = 0; i < 4; ++i) count |= uint32_t{arrived.data.at(8 + i)} << (8 * i);
    regions.emplace_back(first, count);
  }
  return regions;
}

class SyncAfterCreationTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    device_->set_is_node_active(false);
  }
  uint32_t State(uint32_t* reason) { return device_->GetSyncAfterCreationCmdState(reason); }
  // Moves the clock on in small steps until the thread has ended (as long as a minute of real
  // time allows): how far it went.
  uint64_t AdvanceUntilEnded() {
    uint64_t advanced = 0;
    Eventually([&] {
      if (!device_->IsSyncAfterCreationRunning()) return true;
      clock_.Advance(100);
      advanced += 100;
      return false;
    });
    return advanced;
  }
  void AwaitEnd() {
    ASSERT_TRUE(Eventually([&] { return !device_->IsSyncAfterCreationRunning(); }));
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
};

TEST_F(SyncAfterCreationTest, APartnerThatNeverLinksFailsTheStartAfterThirtyChecks) {
  device_->AddPartnerNode(3, SYNCH_MIRROR, kUnlinkedTarget, 0, 0, 15, 2);
  uint32_t reason = 9;
  EXPECT_EQ(device_->InitialSynchronization(HA_SYNC_TYPE_FULL, 0, kUnlinkedTarget, &reason),
            CHADevice::kSacRunning);
  EXPECT_EQ(reason, 0u);
  // A second request starts nothing and answers the first one's state.
  EXPECT_EQ(device_->InitialSynchronization(HA_SYNC_TYPE_FULL, 0, kUnlinkedTarget, &reason),
            CHADevice::kSacRunning);
  EXPECT_EQ(device_->RunThreadSyncAfterCreation(HA_SYNC_TYPE_FULL, ""), 183u);
  // Thirty one-second checks, however fast the clock moves.
  EXPECT_GE(AdvanceUntilEnded(), 30000u);
  ASSERT_NO_FATAL_FAILURE(AwaitEnd());
  EXPECT_EQ(State(&reason), CHADevice::kSacFailed);
  EXPECT_EQ(reason, 1u);
  EXPECT_FALSE(device_->get_is_node_active());
}

TEST_F(SyncAfterCreationTest, AStorageBecomingReadyIsWaitedForAndTheOwnNameRestoresThisNode) {
  storage_.command_status = 2;
  storage_.command_sense = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0};
  uint32_t reason = 0;
  // Running, or already waiting for the storage.
  EXPECT_NE(device_->InitialSynchronization(HA_SYNC_TYPE_FULL, 0, device_->TargetName(), &reason),
            CHADevice::kSacFailed);
  clock_.AwaitBlockedWaiters(1);
  EXPECT_EQ(State(&reason), CHADevice::kSacCompleted);
  EXPECT_EQ(reason, 2u);
  storage_.command_status = 0;
  storage_.command_sense.clear();
  clock_.Advance(1000);
  ASSERT_NO_FATAL_FAILURE(AwaitEnd());
  EXPECT_EQ(State(&reason), CHADevice::kSacCompleted);
  EXPECT_EQ(reason, 0u);
  // The node holds the data itself: it is restored, no partner is asked.
  EXPECT_TRUE(device_->get_is_node_active());
}

TEST_F(SyncAfterCreationTest, StartsByTypeAndRefusals) {
  struct Case {
    const char* what;
    uint32_t node_type;
    uint32_t type;
    uint8_t storage_status;
    uint32_t state;
    uint32_t reason;
  };
  const Case cases[] = {
      {"an unknown type", SYNCH_MIRROR, 9, 0, CHADevice::kSacFailed, 4},
      {"as is, alone", SYNCH_MIRROR, HA_SYNC_TYPE_AS_IS, 0, CHADevice::kSacCompleted, 0},
      {"storage not ready", SYNCH_MIRROR, HA_SYNC_TYPE_AS_IS, 2, CHADevice::kSacFailed, 3},
      {"a witness", WITNESS_NODE, HA_SYNC_TYPE_FULL, 0, CHADevice::kSacFailed, 7},
  };
  for (const Case& c : cases) {
    Make(c.node_type);
    storage_.command_status = c.storage_status;
    uint32_t reason = 99;
    device_->InitialSynchronization(c.type, 0, "", &reason);
    ASSERT_NO_FATAL_FAILURE(AwaitEnd());
    if (c.node_type == WITNESS_NODE) {
      // Refused at once: no thread, no state of its own.
      EXPECT_EQ(State(&reason), 0u) << c.what;
      EXPECT_EQ(device_->InitialSynchronization(c.type, 0, "", &reason), c.state) << c.what;
    } else {
      EXPECT_EQ(State(&reason), c.state) << c.what;
    }
    EXPECT_EQ(reason, c.reason) << c.what;
  }
}

// The clearing and the as-is declaration run in real time against one data partner.
class ClearSynchronizationTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    storage_.keep_data = false;
    LocalList({});
    partner_ = Link(2);
    partner_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  }
  void Size(uint64_t sectors) { device_->SetGeometry(sectors, 512, 512); }
  uint32_t RunToEnd() {
    EXPECT_EQ(device_->RunThreadClearSync(), 0u);
    EXPECT_TRUE(Eventually([&] { return !device_->IsClearSyncRunning(); }));
    return device_->ClearSyncResult();
  }
  // The local writes: their sector counts, each all zeros.
  std::vector<uint32_t> LocalWrites() {
    std::vector<uint32_t> counts;
    for (const SnapshotCommand& command : storage_.commands) {
      if (command.cdb[0] == kWrite10) {
        EXPECT_TRUE(command.zeros);
        counts.push_back(uint32_t{command.cdb[7]} << 8 | command.cdb[8]);
      } else if (command.cdb[0] == kWrite16) {
        ADD_FAILURE() << "a WRITE(16) for a small device";
      }
    }
    return counts;
  }
  // The initial synchronisation's events among those reported: started, done, failed.
  std::vector<uint16_t> InitialEvents() {
    std::vector<uint16_t> codes;
    for (const uint16_t code : device_->events()) {
      if (code >= 784 && code <= 786) codes.push_back(code);
    }
    return codes;
  }
  CHAPartnerNode* partner_ = nullptr;
};

TEST_F(ClearSynchronizationTest, EveryNodeIsClearedToTheLastSectorInStepsTheLastOneShortened) {
  struct Case {
    const char* what;
    uint64_t sectors;
    std::vector<uint32_t> steps;
  };
  const Case cases[] = {
      {"three steps and a part", 3 * kStepSectors + 5,
       {kStepSectors, kStepSectors, kStepSectors, 5}},
      {"exactly two steps", 2 * kStepSectors, {kStepSectors, kStepSectors}},
      {"under one step", 700, {700}},
  };
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    storage_.commands.clear();
    partner_ = Link(2, SYNCH_MIRROR);
    partner_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    Size(c.sectors);
    device_->ClearEvents();
    ASSERT_EQ(RunToEnd(), 0u) << c.what;
    EXPECT_EQ(LocalWrites(), c.steps) << c.what;
    std::vector<std::pair<uint64_t, uint32_t>> expected;
    uint64_t first = 0;
    for (const uint32_t step : c.steps) {
      expected.emplace_back(first, step);
      first += step;
    }
    ScriptedLun& lun = partners_.back()->lun();
    EXPECT_EQ(ClearedRegions(lun), expected) << c.what;
    EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY), 1u) << c.what;
    EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY),
              c.steps.size())
        << c.what;
    EXPECT_EQ(InitialEvents(), (std::vector<uint16_t>{784, 785})) << c.what;
    EXPECT_EQ(partner_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED) << c.what;
    EXPECT_EQ(device_->GetSyncPercent(), 100u) << c.what;
    EXPECT_TRUE(device_->get_is_node_active()) << c.what;
  }
}

TEST_F(ClearSynchronizationTest, ProgressIsToldOnlyWhenItsWholePercentGrows) {
  Size(230 * uint64_t{kStepSectors} + 1);
  ASSERT_EQ(RunToEnd(), 0u);
  EXPECT_EQ(LocalWrites().size(), 231u);
  EXPECT_EQ(partners_.back()->lun().ControlCount(
                COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY),
            100u);
}

TEST_F(ClearSynchronizationTest, FailuresEndWithTheNodeShutDownAndThePartnerNotSynchronized) {
  struct Case {
    const char* what;
    uint8_t storage_status;
    bool partner_refuses;
    uint32_t result;
  };
  const Case cases[] = {{"the local write fails", 2, false, 1117},
                        {"the partner refuses the clear", 0, true, 31}};
  for (const Case& c : cases) {
    Make(SYNCH_MIRROR);
    partner_ = Link(2, SYNCH_MIRROR);
    Size(2 * kStepSectors);
    storage_.command_status = c.storage_status;
    if (c.partner_refuses) {
      partners_.back()->lun().AnswerControl(COMMAND_HA_CLEAR, CheckCondition(0x05, 0x24, 0));
    }
    device_->ClearEvents();
    EXPECT_EQ(RunToEnd(), c.result) << c.what;
    EXPECT_EQ(InitialEvents(), (std::vector<uint16_t>{784, 786})) << c.what;
    EXPECT_FALSE(device_->get_is_node_active()) << c.what;
    EXPECT_EQ(partner_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED) << c.what;
    EXPECT_EQ(partner_->GetSyncType(), HA_SYNC_TYPE_NONE) << c.what;
  }
}

TEST_F(ClearSynchronizationTest, AStopEndsTheClearingAfterTheStepInProgress) {
  Size(50 * uint64_t{kStepSectors});
  ScriptedLun& lun = partners_.back()->lun();
  lun.HoldControl(COMMAND_HA_CLEAR);
  ASSERT_EQ(device_->RunThreadClearSync(), 0u);
  ASSERT_TRUE(Eventually([&] { return lun.Held() == 1; }));
  EXPECT_EQ(device_->RunThreadClearSync(), 6u);
  std::thread stopper([&] { device_->StopThreadClearSync(); });
  while (device_->IsClearSyncRunning()) {
    if (lun.Held() != 0) lun.ReleaseHeld();
    std::this_thread::yield();
  }
  stopper.join();
  EXPECT_EQ(device_->ClearSyncResult(), 1223u);
  EXPECT_LT(ClearedRegions(lun).size(), 50u);
  EXPECT_EQ(ClearedRegions(lun).size(), LocalWrites().size());
  EXPECT_FALSE(device_->get_is_node_active());
}

TEST_F(ClearSynchronizationTest, AsIsMarksEveryNodeSynchronizedWithoutAWrite) {
  Size(4 * kStepSectors);
  EXPECT_EQ(device_->SynchronizeAsIs(), 0u);
  EXPECT_TRUE(LocalWrites().empty());
  ScriptedLun& lun = partners_.back()->lun();
  EXPECT_TRUE(ClearedRegions(lun).empty());
  EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY), 2u);
  EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY), 1u);
  EXPECT_EQ(partner_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_TRUE(device_->get_is_node_active());
  // A partner that cannot be told fails the declaration and shuts this node down.
  lun.AnswerControl(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY, CheckCondition(0x05, 0x24, 0));
  EXPECT_EQ(device_->SynchronizeAsIs(), 1229u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(partner_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
}

// Under node majority a data partner needs no heartbeat link: its synchronisation link alone lets
// the start go on, where the heartbeat failover keeps waiting for the heartbeat link (here on a
// clock that stands still, until the thread is stopped).
TEST_F(ClearSynchronizationTest, NodeMajorityWaitsForTheSynchronisationLinkAlone) {
  for (const uint32_t failover : {HA_FAILOVER_NODE_MAJORITY, HA_FAILOVER_HEARTBEAT}) {
    SCOPED_TRACE(failover);
    Make(SYNCH_MIRROR);
    device_->SetRole(1, failover);
    partners_.push_back(std::make_unique<ScriptedPartner>());
    ScriptedLun& lun = partners_.back()->lun();
    lun.AnswerLinkProbes();
    lun.AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, AnswerWords({1}, 1647));
    std::string error;
    ASSERT_TRUE(partners_.back()->Start(&error)) << error;
    CHAPartnerNode* partner = device_->AddPartnerNode(3, SYNCH_MIRROR, kPartnerTarget,
                                                      partners_.back()->port(), 0, 15, 2);
    ASSERT_TRUE(Eventually([&] { return partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    os::ManualClock clock;
    os::ScopedClockOverride use(clock);
    uint32_t reason = 0;
    device_->InitialSynchronization(HA_SYNC_TYPE_AS_IS, 0, "", &reason);
    if (failover == HA_FAILOVER_NODE_MAJORITY) {
      ASSERT_TRUE(Eventually([&] { return !device_->IsSyncAfterCreationRunning(); }));
      EXPECT_EQ(device_->GetSyncAfterCreationCmdState(&reason), CHADevice::kSacCompleted);
      EXPECT_EQ(reason, 0u);
      EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY), 1u);
    } else {
      device_->StopThreadSyncAfterCreation();
      EXPECT_EQ(device_->GetSyncAfterCreationCmdState(&reason), CHADevice::kSacFailed);
      EXPECT_EQ(lun.ControlCount(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY), 0u);
    }
    device_.reset();  // its links go before the clock
  }
}

}  // namespace
}  // namespace duplane::testing
