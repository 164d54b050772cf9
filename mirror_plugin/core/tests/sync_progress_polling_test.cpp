// The following of a synchronisation that a partner runs towards this node, against scripted
// partners reached by real logins on loopback, on a hand-moved clock: the synchronizer's notice
// that starts it, the progress kept and passed on, the restore at a synchronized end, and every
// other end shutting the node down.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "platform/os/clock.h"

namespace duplane::testing {
namespace {

constexpr uint16_t kStarted = 787, kCompleted = 788, kFailed = 789, kRestoreFailed = 793;

// The synchronizer's answer to a status request: status, percent and type.
ScriptedAnswer Progress(uint32_t status, uint32_t percent) {
  return AnswerWords({status, percent, HA_SYNC_TYPE_FULL, 7, 9}, 20);
}

class SyncProgressPollingTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    storage_.script = [](const ssc::Pairs& request) {
      return SnapshotStorageAnswer{{{request[0].first, "Completed"}}};
    };
    device_->set_is_node_active(false);
  }
  // The synchronizer (priority 2) and a further mirror (priority 3), both linked; then the
  // clock is the test's.
  void LinkBoth() {
    synchronizer_ = Link(2);
    other_ = Link(3);
    lun(0).AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
    // The synchronizer is in step itself, as one that copies to this node is.
    lun(0).AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100));
    use_.emplace(clock_);
  }
  // The synchronizer's notice over a session of `sender`: the receiver's SCSI status.
  uint8_t PreStart(uint16_t version = 1, const char* sender = kPartnerTarget) {
    SessionList session(sender, "");
    Control notice(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY, version);
    notice.record.m_SessionInfo = &session.bytes;
    device_->OnScsiOp_CustomControl(&notice.record);
    return notice.record.m_ScsiStatus;
  }
  // A new device and partners for the next case of a table, on the real clock until linked.
  void Afresh() {
    use_.reset();
    TearDown();
    partners_.clear();
    SetUp();
  }
  void AwaitEnd() {
    ASSERT_TRUE(Eventually([&] { return !device_->IsSyncProgressPollingActive(); }));
  }
  // Moves the clock on by a second whenever `condition` has not come within 100 ms of real time
  // since the last move (a thread that was not waiting yet when the clock moved waits for the
  // next move; a partner command in flight must not see its time-out race by): how far it went.
  template <typename Condition>
  uint64_t AdvanceUntil(Condition condition) {
    uint64_t advanced = 0;
    auto next = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] {
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= next) {
        clock_.Advance(1000);
        advanced += 1000;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      }
      return false;
    }));
    return advanced;
  }
  uint64_t AdvanceUntilEnded() {
    return AdvanceUntil([&] { return !device_->IsSyncProgressPollingActive(); });
  }
  // The synchronisation events the device reported, in order.
  std::vector<uint16_t> SyncEvents() {
    std::vector<uint16_t> events = device_->events();
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](uint16_t code) { return code < kStarted || code > kRestoreFailed; }),
                 events.end());
    return events;
  }

  os::ManualClock clock_;
  std::optional<os::ScopedClockOverride> use_;
  CHAPartnerNode* synchronizer_ = nullptr;
  CHAPartnerNode* other_ = nullptr;
};

TEST_F(SyncProgressPollingTest, ASynchronizedEndRestoresTheNodeFromTheSynchronizer) {
  LinkBoth();
  // Synchronized at the second answer, and still when the restore asks once more.
  lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       {Progress(HA_SYNC_STATUS_SYNCHRONIZING, 40),
                        Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100),
                        Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100)});
  ASSERT_EQ(PreStart(), ssc::kScsiGood);
  // The first answer at once, kept as this node's own and passed on to the other mirror (after
  // the receiver's own synchronizing notice).
  ASSERT_TRUE(Eventually([&] {
    return lun(1).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY) == 2;
  }));
  EXPECT_TRUE(device_->IsSyncProgressPollingActive());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZING);
  EXPECT_EQ(device_->GetSyncPercent(), 40u);
  EXPECT_EQ(device_->GetSyncType(), HA_SYNC_TYPE_FULL);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY), 0u);
  // The next a second later: synchronized, the node is restored from the synchronizer.
  EXPECT_GE(AdvanceUntilEnded(), 1000u);
  EXPECT_EQ(device_->SyncProgressPollingResult(), 0u);
  EXPECT_EQ(SyncEvents(), (std::vector<uint16_t>{kStarted, kCompleted}));
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_IMPORT_RESERVATION_REQUEST), 1u);
  EXPECT_GE(lun(1).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY), 3u);
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 0u);
}

// The synchronizer's notice came over its own link while this node's links to it were between two
// logins (its target was not there at their first try): the first question waits for them a
// while instead of ending the synchronisation at once, and is asked as soon as the link is back
// (not once the wait's bound is over); the synchronized end restores the node.
TEST_F(SyncProgressPollingTest, TheFirstQuestionWaitsForALinkToTheSynchronizerBeingLoggedIn) {
  LinkBoth();
  const uint16_t port = partners_[0]->port();
  partners_[0]->Stop();
  AdvanceUntil([&] {
    return !synchronizer_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
           !synchronizer_->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT);
  });
  std::string error;
  ASSERT_TRUE(partners_[0]->Start(&error, "127.0.0.1", port)) << error;
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100));
  ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
  // The link logs in again once its pause after the failed login is over, at the latest.
  EXPECT_LT(AdvanceUntilEnded(), LinkLoginGraceMilliseconds());
  EXPECT_EQ(device_->SyncProgressPollingResult(), 0u);
  EXPECT_EQ(SyncEvents(), (std::vector<uint16_t>{kStarted, kCompleted}));
  EXPECT_TRUE(device_->get_is_node_active());
}

TEST_F(SyncProgressPollingTest, TheNoticeIsTakenOnlyFromAPartnerInItsVersionAndOnce) {
  LinkBoth();
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       Progress(HA_SYNC_STATUS_SYNCHRONIZING, 10));
  EXPECT_NE(PreStart(2), ssc::kScsiGood);
  EXPECT_NE(PreStart(1, "iqn.2026-12.local.lumivane:stranger"), ssc::kScsiGood);
  EXPECT_FALSE(device_->IsSyncProgressPollingActive());
  ASSERT_EQ(PreStart(), ssc::kScsiGood);
  EXPECT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 6u);
  // A second notice (the synchronizer starts again) ends the polling in progress and starts anew.
  ASSERT_EQ(PreStart(), ssc::kScsiGood);
  EXPECT_TRUE(device_->IsSyncProgressPollingActive());
  EXPECT_TRUE(Eventually([&] {
    return SyncEvents() == std::vector<uint16_t>{kStarted, kFailed, kStarted};
  }));
}

// Every end but a synchronized one reports the failure and shuts the node down, its partners
// told; where the node's own state is reset too, it reads type 0 and percent 0.
TEST_F(SyncProgressPollingTest, EveryOtherEndShutsTheNodeDown) {
  struct Case {
    const char* what;
    std::vector<ScriptedAnswer> answers;
    bool stop;
    uint32_t result;
    bool reset;  // the node's type, percent and times set back to 0 as well
  };
  const Case cases[] = {
      {"the synchronizer reports not synchronized",
       {Progress(HA_SYNC_STATUS_SYNCHRONIZING, 10), Progress(HA_SYNC_STATUS_NOT_SYNCHRONIZED, 10)},
       false, 31, false},
      {"the status request is refused",
       {Progress(HA_SYNC_STATUS_SYNCHRONIZING, 10), CheckCondition(0x05, 0x24, 0)}, false, 31,
       true},
      {"the polling is stopped", {Progress(HA_SYNC_STATUS_SYNCHRONIZING, 10)}, true, 1223, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    LinkBoth();
    device_->set_is_node_active(true);
    lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, c.answers);
    ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
    if (c.stop) {
      device_->StopThreadSyncProgressPolling();
    } else {
      AdvanceUntilEnded();
    }
    ASSERT_FALSE(device_->IsSyncProgressPollingActive());
    EXPECT_EQ(device_->SyncProgressPollingResult(), c.result);
    EXPECT_EQ(SyncEvents(), (std::vector<uint16_t>{kStarted, kFailed}));
    EXPECT_FALSE(device_->get_is_node_active());
    EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    if (c.reset) {
      EXPECT_EQ(device_->GetSyncPercent(), 0u);
      EXPECT_EQ(device_->GetSyncType(), HA_SYNC_TYPE_NONE);
    }
    // Told at least once: a notice in flight while the clock races on may be sent again.
    EXPECT_GE(lun(0).ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 1u);
    EXPECT_GE(lun(1).ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 1u);
  }
}

TEST_F(SyncProgressPollingTest, ARestoreTheSynchronizerRefusesShutsTheNodeDown) {
  LinkBoth();
  lun(0).AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, CheckCondition(0x05, 0x24, 0));
  lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       {Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100)});
  ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
  ASSERT_NO_FATAL_FAILURE(AwaitEnd());
  EXPECT_EQ(device_->SyncProgressPollingResult(), 1627u);
  EXPECT_EQ(SyncEvents(), (std::vector<uint16_t>{kStarted, kCompleted, kRestoreFailed}));
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
}

// The synchronizer's "synchronized" may be old by the time the restore has its sections: this
// node stopped a while in between (a hung host), and the synchronizer gave it up meanwhile, or
// took it back and copies it anew. Asked once more, the synchronizer's view of now decides: the
// node stays down and tells nobody it is restored. Restored on the old answer, a node frozen
// there, removed and added back served in step without the writes made while it was out.
TEST_F(SyncProgressPollingTest, TheRestoreTakesTheSynchronizersViewOfNowNotThatWhichEndedThePolling) {
  struct Case {
    const char* what;
    uint32_t now;  // the synchronizer's view of this node when the restore asks
  };
  const Case cases[] = {
      {"it gave the node up", HA_SYNC_STATUS_NOT_SYNCHRONIZED},
      {"it copies the node anew", HA_SYNC_STATUS_SYNCHRONIZING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    LinkBoth();
    lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         {Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100), Progress(c.now, 10)});
    ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
    AdvanceUntilEnded();
    EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST), 2u);
    EXPECT_EQ(device_->SyncProgressPollingResult(), 1627u);
    EXPECT_EQ(SyncEvents(), (std::vector<uint16_t>{kStarted, kCompleted, kRestoreFailed}));
    EXPECT_FALSE(device_->get_is_node_active());
    EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 0u);
    EXPECT_EQ(lun(1).ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 0u);
  }
}

// A node whose restore after the synchronisation failed is out of the mirror and took no write:
// it records how a partner that answers counts itself, and one that answers along no path
// keeps its place. The synchronizer counts this node in step from the synchronisation's end;
// counted out here while it was only stopped a while, it heard on its return that this node
// counts it out and left too, and with neither node in step nothing brought the mirror back.
TEST_F(SyncProgressPollingTest, AFailedRestoreRecordsTheSynchronizersAnswerAndCountsNoSilentOneOut) {
  struct Case {
    const char* what;
    ScriptedAnswer ping;
    uint32_t status;  // the synchronizer's, as this node counts it afterwards
  };
  const Case cases[] = {
      {"silent", CheckCondition(0x0B, 0x47, 0), HA_SYNC_STATUS_SYNCHRONIZED},
      {"answering that it is out",
       AnswerWords({1, 0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 0, 0, 0, 0}, 28),
       HA_SYNC_STATUS_NOT_SYNCHRONIZED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    synchronizer_ = Link(2);
    use_.emplace(clock_);
    lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                         {Progress(HA_SYNC_STATUS_SYNCHRONIZED, 100)});
    lun(0).AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, CheckCondition(0x0B, 0x47, 0));
    lun(0).AnswerControl(COMMAND_HA_HB_PING, c.ping);
    ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
    AdvanceUntilEnded();
    EXPECT_EQ(device_->SyncProgressPollingResult(), 1627u);
    EXPECT_FALSE(device_->get_is_node_active());
    EXPECT_GE(lun(0).ControlCount(COMMAND_HA_HB_PING), 1u);
    EXPECT_EQ(synchronizer_->GetSyncStatus(), c.status);
  }
}

// A replica whose synchronisation was lost asks its synchronizer again, every 5 s while the
// answer is "not now".
TEST_F(SyncProgressPollingTest, AReplicaAsksItsSynchronizerAgainEveryFiveSeconds) {
  Make(ASYNCH_REPLICA);
  synchronizer_ = Link(2);
  use_.emplace(clock_);
  lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       {Progress(HA_SYNC_STATUS_NOT_SYNCHRONIZED, 30)});
  lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_REQUEST,
                       {CheckCondition(0x02, 0x04, 0x01), CheckCondition(0x02, 0x04, 0x01), Good()});
  ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
  ASSERT_TRUE(Eventually(
      [&] { return lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_REQUEST) == 1; }));
  for (size_t asked = 2; asked <= 3; ++asked) {
    EXPECT_GE(AdvanceUntil([&] {
                return lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_REQUEST) == asked;
              }),
              5000u);
  }
  ASSERT_NO_FATAL_FAILURE(AwaitEnd());
  EXPECT_EQ(lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_REQUEST), 3u);
  EXPECT_EQ(device_->SyncProgressPollingResult(), 1237u);
  for (const ArrivedCommand& arrived : lun(0).Arrived()) {
    if (arrived.cdb[1] == COMMAND_HA_SYNCHRONIZATION_REQUEST) {
      EXPECT_EQ(DecodePartnerControlCdb(arrived.cdb.data())->parameter & 0xFF, HA_SYNC_TYPE_FULL);
    }
  }
}

// While the replica waits to ask again, a removal of partners still gets in: the wait holds no
// partner lock (this device keeps no header, so the removal itself fails, after taking it).
TEST_F(SyncProgressPollingTest, APartnerRemovalGetsInWhileTheReplicaWaitsToAskAgain) {
  Make(ASYNCH_REPLICA);
  synchronizer_ = Link(2);
  use_.emplace(clock_);
  lun(0).ScriptControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       {Progress(HA_SYNC_STATUS_NOT_SYNCHRONIZED, 30)});
  lun(0).AnswerControl(COMMAND_HA_SYNCHRONIZATION_REQUEST, CheckCondition(0x02, 0x04, 0x01));
  ASSERT_EQ(device_->RunThreadSyncProgressPolling(synchronizer_), 0u);
  ASSERT_TRUE(Eventually(
      [&] { return lun(0).ControlCount(COMMAND_HA_SYNCHRONIZATION_REQUEST) == 1; }));
  const std::string name = synchronizer_->Name();
  std::atomic<bool> removed = false;
  std::thread removal([&] {
    device_->RemovePartner_i({name});
    removed = true;
  });
  const bool went = Eventually([&] { return removed.load(); });
  // Stopped in any case, so that a removal still waiting gets in and the test ends.
  device_->StopThreadSyncProgressPolling();
  removal.join();
  EXPECT_TRUE(went);
  EXPECT_EQ(device_->SyncProgressPollingResult(), 1223u);
}

}  // namespace
}  // namespace duplane::testing
