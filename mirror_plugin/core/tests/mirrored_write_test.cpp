// Client writes of a mirrored device over the real image-file device, mirrored to scripted
// partners over real iSCSI logins: which partner gets which write type and which gets its bitmap
// marked, that the client's command completes once and only after every part, and what a
// partner's failed write does to that partner.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/clock.h"
#include "platform/os/send_batch.h"
#include "platform/os/thread.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane::testing {
namespace {

constexpr char kWritingClient[] = "iqn.2026-12.local.lumivane:client";
constexpr uint64_t kWrittenBlock = 8;

std::vector<uint8_t> Write10(uint64_t block, uint16_t blocks) {
  return {0x2A, 0, 0, 0, 0, static_cast<uint8_t>(block), 0, 0, static_cast<uint8_t>(blocks), 0};
}

// The CDB of a partner's data write of one of its clients' writes to kWrittenBlock, as the
// partner sends it to a node in step.
std::vector<uint8_t> ReceivedWriteCdb() {
  std::vector<uint8_t> cdb(16, 0);
  EncodePartnerWriteCdb(PartnerWriteCdb{kWrittenBlock, 1, kPartnerWriteSynchronized}, cdb.data());
  return cdb;
}

uint64_t MarkedBlocks(CHAPartnerNode* partner) {
  uint64_t count = 0;
  partner->SyncBitMap().GetChangedRegionsCount(&count);
  return count;
}

// The write types of the partner data writes that reached `partner`.
std::vector<uint8_t> WriteTypes(ScriptedPartner& partner) {
  std::vector<uint8_t> types;
  for (const ArrivedCommand& arrived : partner.lun().Arrived()) {
    if (arrived.cdb[0] == SCSIOP_LV_HA_WRITE_COMMAND) types.push_back(arrived.cdb[14]);
  }
  return types;
}

class MirroredWriteTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", 1 << 20));
    ASSERT_NO_FATAL_FAILURE(NewDevice());
  }
  // A device in step and serving on the disk, in place of the one before.
  void NewDevice() {
    device_ = std::make_unique<DispatchDevice>();
    ASSERT_EQ(device_->BindStorage("disk"), 0u);
    device_->set_is_node_active(true);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  }
  void TearDown() override {
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_.reset();  // before the storage's host goes
    partners_.clear();
    ImageDeviceHostTest::TearDown();
  }
  ScriptedPartner& StartPartner() {
    partners_.push_back(std::make_unique<ScriptedPartner>());
    ScriptedPartner& partner = *partners_.back();
    partner.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(partner.Start(&error)) << error;
    return partner;
  }
  // A synchronous mirror of priority `id` on `partner` with status `status`, once linked.
  CHAPartnerNode* Link(uint32_t id, ScriptedPartner& partner, uint32_t status,
                       uint32_t timeout_seconds = 15) {
    CHAPartnerNode* node = device_->AddPartnerNode(id, SYNCH_MIRROR, kPartnerTarget,
                                                   partner.port(), 0, timeout_seconds);
    EXPECT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    // The status the link's first connection reads from the partner is in before the test's.
    EXPECT_TRUE(Eventually([&] { return node->GetSyncStatusIsActual(); }));
    node->SetSyncStatus(status);
    return node;
  }

  // A partner `sender` in step (priority 2), and a scripted third node (priority 3) that this
  // node synchronizes and lets client writes through to: the third node.
  CHAPartnerNode* SynchronizeAThirdNode(const char* sender, ScriptedPartner** third) {
    device_->AddPartnerNode(2, SYNCH_MIRROR, sender)->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    *third = &StartPartner();
    (*third)->lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
    CHAPartnerNode* node = Link(3, **third, HA_SYNC_STATUS_SYNCHRONIZING);
    EXPECT_TRUE(Eventually([&] { return NodeUnmaps(node->GetScsiParams()); }));
    node->SetIsSynchronizingByCurrent(true);
    node->SetIsClientWriteRetransmissionAllowed(true);
    return node;
  }

  // A partner that answers (priority 2) and one to fall silent (priority 3), both in step on
  // links of 2 s time-outs, with this node's own resolution deciding about failures: the
  // silent one's node.
  CHAPartnerNode* LinkAnsweringAndSilent(ScriptedPartner** answering, ScriptedPartner** silent) {
    *answering = &StartPartner();
    *silent = &StartPartner();
    Link(2, **answering, HA_SYNC_STATUS_SYNCHRONIZED, 2);
    CHAPartnerNode* node = Link(3, **silent, HA_SYNC_STATUS_SYNCHRONIZED, 2);
    device_->resolve_failures = true;
    return node;
  }

  // The client's session, past the unit attention of its first command.
  void Admit() {
    ASSERT_EQ(device_->RegisterSession(client_.entry()), 0u);
    const Completed attention = Dispatch(*device_, &client_, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(attention.key, ssc::kSenseUnitAttention);
  }

  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<DispatchDevice> device_;
  TestSession client_{kWritingClient};
};

TEST_F(MirroredWriteTest, EachPartnerGetsTheWriteItsStateAllowsAndTheCommandEndsAfterAllParts) {
  ScriptedPartner& synchronized = StartPartner();
  ScriptedPartner& synchronizing = StartPartner();
  ScriptedPartner& behind = StartPartner();
  Link(2, synchronized, HA_SYNC_STATUS_SYNCHRONIZED);
  // This node synchronises partner 3, which takes retransmitted client writes.
  CHAPartnerNode* being_synchronized = Link(3, synchronizing, HA_SYNC_STATUS_SYNCHRONIZING);
  being_synchronized->SetIsSynchronizingByCurrent(true);
  being_synchronized->SetIsClientWriteRetransmissionAllowed(true);
  CHAPartnerNode* not_synchronized = Link(4, behind, HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_NO_FATAL_FAILURE(Admit());

  // The synchronized partner's part comes back last: the storage's is long in by then.
  synchronized.lun().HoldWrites();
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 1), 512);
  ASSERT_EQ(write.dispatched(), 0u);
  ASSERT_TRUE(Eventually([&] { return synchronized.lun().Held() == 1; }));
  ASSERT_TRUE(Eventually([&] { return synchronizing.lun().Count(SCSIOP_LV_HA_WRITE_COMMAND) == 1; }));
  EXPECT_EQ(write.completions(), 0);
  synchronized.lun().ReleaseHeld();
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(write.status(), ssc::kScsiGood) << int(write.key()) << "/" << int(write.asc());
  EXPECT_EQ(WriteTypes(synchronized), std::vector<uint8_t>{kPartnerWriteSynchronized});
  EXPECT_EQ(WriteTypes(synchronizing), std::vector<uint8_t>{kPartnerWriteRetransmitted});
  EXPECT_TRUE(WriteTypes(behind).empty());
  EXPECT_EQ(MarkedBlocks(not_synchronized), 1u);
  EXPECT_EQ(write.completions(), 1);

  // A synchronizing partner that does not take retransmitted client writes is marked instead.
  CHAPartnerNode* refusing = device_->GetPartnerNodeByID(3);
  refusing->SetIsClientWriteRetransmissionAllowed(false);
  PendingCommand second(*device_, client_, Write10(kWrittenBlock + 64, 1), 512);
  ASSERT_TRUE(second.Wait());
  EXPECT_EQ(second.status(), ssc::kScsiGood);
  EXPECT_EQ(synchronizing.lun().Count(SCSIOP_LV_HA_WRITE_COMMAND), 1u);
  EXPECT_EQ(MarkedBlocks(refusing), 1u);
  EXPECT_EQ(second.completions(), 1);

  // One that another node synchronises gets the write from that node alone, which orders it
  // with its copies: here it is only marked.
  refusing->SetIsClientWriteRetransmissionAllowed(true);
  refusing->SetIsSynchronizingByCurrent(false);
  PendingCommand third(*device_, client_, Write10(kWrittenBlock + 128, 1), 512);
  ASSERT_TRUE(third.Wait());
  EXPECT_EQ(third.status(), ssc::kScsiGood);
  EXPECT_EQ(synchronizing.lun().Count(SCSIOP_LV_HA_WRITE_COMMAND), 1u);
  EXPECT_EQ(MarkedBlocks(refusing), 2u);
  EXPECT_TRUE(device_->failures().empty());
}

// On a connection's reader, whose batch holds the partner writes of the commands it read, a
// write's local part waits for that batch's sends: the partner writes its part meanwhile. It
// runs when the reader sends (before the reader waits for anything), as READs of the blocks
// show, and the command still ends only after both parts.
TEST_F(MirroredWriteTest, OnAReaderTheLocalWriteRunsOnceTheBatchHasSentThePartnerWrites) {
  ScriptedPartner& partner = StartPartner();
  Link(2, partner, HA_SYNC_STATUS_SYNCHRONIZED);
  ASSERT_NO_FATAL_FAILURE(Admit());
  partner.lun().HoldWrites();
  const auto stored = [&] {
    return Dispatch(*device_, &client_, {0x28, 0, 0, 0, 0, kWrittenBlock, 0, 0, 1, 0}, {}, 512,
                    ssc::kDataIn)
        .data;
  };
  const std::vector<uint8_t> before = stored();
  std::unique_ptr<PendingCommand> write;
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    write = std::make_unique<PendingCommand>(*device_, client_, Write10(kWrittenBlock, 1), 512,
                                             ssc::kDispatchOnReader);
    ASSERT_EQ(write->dispatched(), 0u);
    EXPECT_EQ(stored(), before);
    os::SendBatch::SendHeldNow();
    EXPECT_EQ(stored(), std::vector<uint8_t>(512, 0x5A));
    ASSERT_TRUE(Eventually([&] { return partner.lun().Held() == 1; }));
  }
  EXPECT_EQ(write->completions(), 0);
  partner.lun().ReleaseHeld();
  ASSERT_TRUE(write->Wait());
  EXPECT_EQ(write->status(), ssc::kScsiGood) << int(write->key()) << "/" << int(write->asc());
  EXPECT_EQ(WriteTypes(partner), std::vector<uint8_t>{kPartnerWriteSynchronized});
  EXPECT_EQ(write->completions(), 1);
}

// How a partner answers a client write it could not make, with the status and sense it sends.
struct FailedPartnerWrite {
  const char* name;
  ssc::SenseCode sense;
  uint32_t status;  // the partner's own status before the write
};

class FailedPartnerWriteTest : public MirroredWriteTest,
                               public ::testing::WithParamInterface<FailedPartnerWrite> {};

// The partner is asked to stop, with the reason of a failed write, and takes it; the client
// gets GOOD from this node's copy; and the range is marked for the partner, whose copy of it is
// old now, so that its next synchronisation (a fast one too) takes it.
TEST_P(FailedPartnerWriteTest, APartnerThatFailsAWriteIsShutDownWithTheRangeMarkedAndTheClientGetsGood) {
  const FailedPartnerWrite& failure = GetParam();
  ScriptedPartner& partner = StartPartner();
  CHAPartnerNode* node = Link(2, partner, failure.status);
  // A partner being synchronised gets client writes only from the node synchronising it.
  node->SetIsSynchronizingByCurrent(failure.status == HA_SYNC_STATUS_SYNCHRONIZING);
  ASSERT_NO_FATAL_FAILURE(Admit());
  partner.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND,
                       {CheckCondition(failure.sense.key, failure.sense.asc, failure.sense.ascq)});
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 1), 512);
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(write.status(), ssc::kScsiGood) << int(write.key()) << "/" << int(write.asc());
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(partner.lun().ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 1u);
  EXPECT_EQ(MarkedBlocks(node), 1u);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_EQ(write.completions(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedPartnerWriteTest,
    ::testing::Values(
        FailedPartnerWrite{"MediumError", ssc::kSenseWriteError, HA_SYNC_STATUS_SYNCHRONIZED},
        // Its disk is full.
        FailedPartnerWrite{"SpaceAllocationFailed", ssc::kSenseSpaceAllocationFailed, HA_SYNC_STATUS_SYNCHRONIZED},
        // It has just stopped itself (its storage failed) and turns the write away.
        FailedPartnerWrite{"NotReady", {ssc::kSenseAbortedCommand, 0x04, 0x00}, HA_SYNC_STATUS_SYNCHRONIZED},
        // Its disk filled while this node synchronized it: the client's write went to it
        // directly, so no other record says that it lacks the range.
        FailedPartnerWrite{"SpaceAllocationFailedWhileSynchronizing", ssc::kSenseSpaceAllocationFailed,
                           HA_SYNC_STATUS_SYNCHRONIZING}),
    [](const ::testing::TestParamInfo<FailedPartnerWrite>& failure) { return std::string(failure.param.name); });

// A partner that stops answering while several client writes are out at it: the first write
// to fail is sent again and resolved; the others find the partner given up and only have their
// ranges marked, instead of each waiting out its own resend and resolution in turn.
TEST_F(MirroredWriteTest, WritesOutAtASilentPartnerAreResolvedOnce) {
  ScriptedPartner* answering = nullptr;
  ScriptedPartner* silent_partner = nullptr;
  CHAPartnerNode* node = LinkAnsweringAndSilent(&answering, &silent_partner);
  ScriptedPartner& silent = *silent_partner;
  device_->SetRole(0, HA_FAILOVER_HEARTBEAT);
  ASSERT_NO_FATAL_FAILURE(Admit());
  silent.lun().HoldWrites();
  // The silent partner still answers pings, as an active synchronized node of lower rank.
  silent.lun().AnswerControl(COMMAND_HA_HB_PING, AnswerWords({1, 1, 1, 1, 1, 0, 0}, 28));
  constexpr int kWrites = 4;
  std::vector<std::unique_ptr<PendingCommand>> writes;
  for (int i = 0; i < kWrites; ++i) {
    writes.push_back(std::make_unique<PendingCommand>(*device_, client_, Write10(i * 512, 8), 4096));
  }
  for (const auto& write : writes) {
    ASSERT_TRUE(write->Wait());
    EXPECT_EQ(write->status(), ssc::kScsiGood) << int(write->key()) << "/" << int(write->asc());
    EXPECT_EQ(write->completions(), 1);
  }
  EXPECT_EQ(device_->failures(), std::vector<uint32_t>{3});
  // The ranges lie in one region of the bitmap.
  EXPECT_EQ(MarkedBlocks(node), 1u);
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_TRUE(device_->get_is_node_active());
}

// A client write that passed the client gate just before a third node's notice counted its
// partner out, and reads the partner's state only once the notice is in, waits for the decision
// that the notice starts (the partner may serve on, sure of its own place): marked for the
// partner alone and acknowledged at once, it was lost when this node then left, to the copy of
// its synchronisation. It ends GOOD once the partner left, and aborted when this node leaves,
// before the write read the partner's state too.
TEST_F(MirroredWriteTest, AWriteThatPassedTheGateAsItsPartnerWasCountedOutWaitsForTheDecision) {
  struct Case {
    const char* what;
    ScriptedAnswer leave;  // the partner's answer to the request to leave
    bool decided_before_read;
    bool stays;
  };
  const Case cases[] = {
      {"the partner leaves", Good(), false, true},
      {"the partner refuses to leave", CheckCondition(5, 0x24, 0), false, false},
      {"the partner refused to leave before the write read its state", CheckCondition(5, 0x24, 0),
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(NewDevice());
    device_->resolve_failures = true;
    ScriptedPartner& named = StartPartner();
    CHAPartnerNode* counted_out = Link(2, named, HA_SYNC_STATUS_SYNCHRONIZED, 2);
    named.lun().AnswerControl(COMMAND_HA_HB_PING,
                              AnswerWords({1, 1, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1, 0, 0}, 28));
    named.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, c.leave);
    named.lun().HoldControl(COMMAND_HA_HB_PING_SHUTDOWN);
    ASSERT_NO_FATAL_FAILURE(Admit());
    // The write is held past the gate, before it reads the partner's state, by the partner's
    // start-of-synchronisation guard.
    MRSW_Lock& guard = counted_out->GetStartSynchronizationGuard();
    guard.enter_writer();
    std::unique_ptr<PendingCommand> write;
    std::thread writing([&] {
      write = std::make_unique<PendingCommand>(*device_, client_, Write10(kWrittenBlock, 1), 512);
    });
    const bool past_gate =
        Eventually([&] { return device_->m_BlocksBarrier.Intersects(kWrittenBlock, 1); });
    EXPECT_EQ(ReceiveFailedWriteNotice(*device_, kPartnerTarget, kWrittenBlock + 1024, 8), 0u);
    const bool asked = Eventually([&] { return named.lun().Held() >= 1; });
    if (c.decided_before_read) {
      named.lun().ReleaseHeld();
      EXPECT_TRUE(Eventually([&] { return !counted_out->AwaitsLeave(); }));
    }
    guard.leave_writer();
    writing.join();
    ASSERT_TRUE(past_gate) << "the write did not pass the gate";
    ASSERT_TRUE(asked) << "the partner was not asked to leave";
    if (!c.decided_before_read) {
      // Written here, and marked for the partner (beside the notice's range), while the
      // request is out.
      ASSERT_TRUE(Eventually([&] { return device_->m_WriteOrder.in_flight() == 0; }));
      EXPECT_EQ(MarkedBlocks(counted_out), 2u);
      EXPECT_EQ(write->completions(), 0) << "acknowledged before the two nodes were decided";
      named.lun().ReleaseHeld();
    }
    ASSERT_TRUE(write->Wait());
    EXPECT_EQ(write->completions(), 1);
    EXPECT_EQ(device_->get_is_node_active(), c.stays);
    if (c.stays) {
      EXPECT_EQ(write->status(), ssc::kScsiGood) << int(write->key()) << "/" << int(write->asc());
    } else {
      EXPECT_NE(write->status(), ssc::kScsiGood) << "acknowledged by a node that left";
      EXPECT_EQ(write->key(), ssc::kSenseAbortedCommand);
    }
  }
}

// How this node loses the decision about a partner that missed a client write which another
// partner took.
struct LostDecision {
  const char* name;
  uint32_t failover_type;
};

class LostDecisionTest : public MirroredWriteTest,
                         public ::testing::WithParamInterface<LostDecision> {};

// The silent partner wins and this node stops, its client not told GOOD. The partner that took
// the write holds it and the silent one does not, both in step: unless told, they would serve
// two versions of the blocks for good, and this node's rejoin copies only what it marked for its
// synchroniser. So the partner that took it hears that the silent one missed the range, as when
// this node goes on; the silent one is told nothing of itself.
TEST_P(LostDecisionTest, ThePartnerThatTookTheWriteHearsThatTheOtherMissedIt) {
  ScriptedPartner* answering_partner = nullptr;
  ScriptedPartner* silent_partner = nullptr;
  CHAPartnerNode* node = LinkAnsweringAndSilent(&answering_partner, &silent_partner);
  ScriptedPartner& answering = *answering_partner;
  ScriptedPartner& silent = *silent_partner;
  // Of lower rank than both partners, and granted no majority's ownership: this node loses
  // either decision.
  device_->SetRole(4, GetParam().failover_type);
  ASSERT_NO_FATAL_FAILURE(Admit());
  silent.lun().HoldWrites();
  silent.lun().AnswerControl(COMMAND_HA_HB_PING, AnswerWords({1, 1, 1, 1, 1, 0, 0}, 28));
  answering.lun().AnswerControl(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, AnswerWords({0}));
  // Two writes out at once: the second is reported once this node is out already (the partner
  // given up by the majority's decision, or not), and is not answered GOOD either.
  constexpr uint64_t kOtherBlock = kWrittenBlock + 128;
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 2), 1024);
  PendingCommand other(*device_, client_, Write10(kOtherBlock, 1), 512);
  for (PendingCommand* pending : {&write, &other}) {
    ASSERT_TRUE(pending->Wait());
    EXPECT_NE(pending->status(), ssc::kScsiGood) << (pending == &write ? "first" : "second");
    EXPECT_EQ(pending->completions(), 1);
  }
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(device_->failures().front(), 3u);
  EXPECT_EQ(MarkedBlocks(node), 2u);
  EXPECT_EQ(WriteTypes(answering), std::vector<uint8_t>(2, kPartnerWriteSynchronized));
  std::vector<std::vector<uint8_t>> notices, ranged;
  for (const ArrivedCommand& arrived : answering.lun().Arrived()) {
    if (arrived.cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND &&
        arrived.cdb[1] == COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY) {
      notices.push_back(arrived.data);
      if (arrived.data != EncodeFailedWriteRecord(kPartnerTarget, 0, 0)) ranged.push_back(arrived.data);
    }
  }
  // The first it hears names the range: counted out on a notice of none, the silent partner
  // could be synchronised from it before the range is marked there.
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.front(), EncodeFailedWriteRecord(kPartnerTarget, 0, 0));
  std::vector<std::vector<uint8_t>> expected{EncodeFailedWriteRecord(kPartnerTarget, kWrittenBlock, 2),
                                             EncodeFailedWriteRecord(kPartnerTarget, kOtherBlock, 1)};
  std::sort(ranged.begin(), ranged.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ranged, expected);
  EXPECT_EQ(silent.lun().ControlCount(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, LostDecisionTest,
    ::testing::Values(LostDecision{"Heartbeat", HA_FAILOVER_HEARTBEAT},
                      LostDecision{"NodeMajority", HA_FAILOVER_NODE_MAJORITY}),
    [](const ::testing::TestParamInfo<LostDecision>& decision) {
      return std::string(decision.param.name);
    });

// How a partner that failed a write does not take the request to stop.
enum class RefusedStop {
  kNeverAnswered,  // the request stays unanswered until the link's time-out
  kAnsweredFailed,  // it answers with CHECK CONDITION, as a node without the receiver does
};

class RefusedStopTest : public MirroredWriteTest,
                        public ::testing::WithParamInterface<RefusedStop> {};

TEST_P(RefusedStopTest, APartnerThatFailsTheWriteAndWillNotStopHasTheRangeMarked) {
  ScriptedPartner& partner = StartPartner();
  // Short partner time-outs: the held shutdown requests fail as undelivered.
  CHAPartnerNode* node = Link(2, partner, HA_SYNC_STATUS_SYNCHRONIZED, 2);
  device_->resolve_failures = true;
  device_->SetRole(0, HA_FAILOVER_HEARTBEAT);
  ASSERT_NO_FATAL_FAILURE(Admit());
  partner.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, {CheckCondition(ssc::kSenseAbortedCommand, 0x47, 0)});
  if (GetParam() == RefusedStop::kNeverAnswered) {
    partner.lun().HoldControl(COMMAND_HA_HB_PING_SHUTDOWN);
  } else {
    partner.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN,
                                CheckCondition(ssc::kSenseNoSense, 0, 0));
  }
  // The partner answers the resolution's ping as an active synchronized node of lower rank.
  partner.lun().AnswerControl(COMMAND_HA_HB_PING, AnswerWords({1, 1, 1, 1, 1, 0, 0}, 28));
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 2), 1024);
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(write.status(), ssc::kScsiGood) << int(write.key()) << "/" << int(write.asc());
  EXPECT_EQ(device_->failures(), std::vector<uint32_t>{2});
  EXPECT_EQ(MarkedBlocks(node), 1u);
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_EQ(write.completions(), 1);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedStopTest,
                         ::testing::Values(RefusedStop::kNeverAnswered,
                                           RefusedStop::kAnsweredFailed));

// What the partner answers a client write that it holds while a synchronisation of it is
// about to start, and how many bitmap regions that start must then find marked.
struct HeldPartnerAnswer {
  const char* name;
  std::vector<ScriptedAnswer> answers;  // none: GOOD
  uint64_t marked;
};

class SynchronisationStartTest : public MirroredWriteTest,
                                 public ::testing::WithParamInterface<HeldPartnerAnswer> {};

// A write out at a partner keeps the partner's start-of-synchronisation guard until it is
// reported, over a transport that keeps many writes in flight: a start waits for it, and a
// write the partner failed is marked before the start gets in, so the run copies its range.
TEST_P(SynchronisationStartTest, AStartWaitsForTheWritesOutAndFindsAFailedOneMarked) {
  ScriptedPartner& partner = StartPartner();
  CHAPartnerNode* node = Link(2, partner, HA_SYNC_STATUS_SYNCHRONIZED);
  ASSERT_NO_FATAL_FAILURE(Admit());
  if (!GetParam().answers.empty()) partner.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, GetParam().answers);
  partner.lun().HoldWrites();
  MRSW_Lock& guard = node->GetStartSynchronizationGuard();
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 1), 512);
  ASSERT_EQ(write.dispatched(), 0u);
  ASSERT_TRUE(Eventually([&] { return partner.lun().Held() == 1; }));
  EXPECT_EQ(guard.reader_count(), 1);
  std::atomic<int64_t> marked_at_start{-1};
  std::thread start([&] {
    guard.enter_writer();
    marked_at_start = static_cast<int64_t>(MarkedBlocks(node));
    guard.leave_writer();
  });
  partner.lun().ReleaseHeld();
  start.join();
  EXPECT_EQ(marked_at_start.load(), static_cast<int64_t>(GetParam().marked));
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(write.status(), ssc::kScsiGood) << int(write.key()) << "/" << int(write.asc());
  EXPECT_EQ(guard.reader_count(), 0);
  EXPECT_EQ(write.completions(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SynchronisationStartTest,
    ::testing::Values(HeldPartnerAnswer{"Good", {}, 0},
                      HeldPartnerAnswer{"WriteError", {CheckCondition(ssc::kSenseWriteError.key,
                                                                      ssc::kSenseWriteError.asc,
                                                                      ssc::kSenseWriteError.ascq)},
                                        1}),
    [](const ::testing::TestParamInfo<HeldPartnerAnswer>& answer) {
      return std::string(answer.param.name);
    });

// A partner data write of type 1 (a client write at the sender) is passed on to the partner
// this node synchronizes, as type 3; when that fails the synchronisation is cancelled and the
// range marked for the partner.
TEST_F(MirroredWriteTest, AReceivedClientWriteIsPassedOnToTheNodeThisOneSynchronizes) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  device_->AddPartnerNode(2, SYNCH_MIRROR, kSender)->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  ScriptedPartner& third = StartPartner();
  CHAPartnerNode* node = Link(3, third, HA_SYNC_STATUS_SYNCHRONIZING);
  node->SetIsSynchronizingByCurrent(true);
  TestSession sender(kSender);
  const std::vector<uint8_t> cdb = ReceivedWriteCdb();

  Completed passed = Dispatch(*device_, &sender, cdb, std::vector<uint8_t>(512, 0x33));
  EXPECT_EQ(passed.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(third), std::vector<uint8_t>{kPartnerWriteRetransmitted});
  EXPECT_EQ(MarkedBlocks(node), 0u);

  third.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, {CheckCondition(ssc::kSenseAbortedCommand, 0, 0)});
  Completed failed = Dispatch(*device_, &sender, cdb, std::vector<uint8_t>(512, 0x34));
  EXPECT_EQ(failed.scsi_status, ssc::kScsiGood);
  EXPECT_FALSE(node->GetIsSynchronizingByCurrent());
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(MarkedBlocks(node), 1u);
  EXPECT_EQ(WriteTypes(third).size(), 2u);
}

// A partner's forwarded client command carrying an UNMAP of `ranges` (first block, count),
// as the client's node sends it under the write-order stamp `stamp`: its CDB and its data.
struct Forwarded {
  std::vector<uint8_t> cdb = std::vector<uint8_t>(16, 0);
  std::vector<uint8_t> data;
};
Forwarded ForwardedUnmap(const std::vector<std::pair<uint64_t, uint32_t>>& ranges, uint32_t stamp) {
  namespace field = forwarded_command;
  const uint32_t list_length = static_cast<uint32_t>(8 + 16 * ranges.size());
  Forwarded forwarded;
  EncodePartnerControlCdb({COMMAND_HA_FORWARD_CLIENT_SCSI, 1, stamp}, forwarded.cdb.data());
  std::vector<uint8_t>& data = forwarded.data;
  data.assign(field::kHeader + list_length, 0);
  data[field::kCdbLength] = 10;
  data[field::kCdb] = 0x42;
  PutBigEndian(&data[field::kCdb + 7], list_length, 2);
  PutLittleEndian(&data[field::kDataLength], list_length, 4);
  uint8_t* list = &data[field::kHeader];
  PutBigEndian(list, list_length - 2, 2);
  PutBigEndian(list + 2, list_length - 8, 2);
  for (size_t i = 0; i < ranges.size(); ++i) {
    PutBigEndian(list + 8 + 16 * i, ranges[i].first, 8);
    PutBigEndian(list + 16 + 16 * i, ranges[i].second, 4);
  }
  return forwarded;
}

// The forwarded commands that reached `partner`: each one's stamp and UNMAP descriptors.
struct ArrivedUnmap {
  uint64_t stamp;
  std::vector<std::pair<uint64_t, uint32_t>> ranges;
  bool operator==(const ArrivedUnmap&) const = default;
};
std::vector<ArrivedUnmap> ArrivedUnmaps(ScriptedPartner& partner) {
  namespace field = forwarded_command;
  std::vector<ArrivedUnmap> unmaps;
  for (const ArrivedCommand& arrived : partner.lun().Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND ||
        arrived.cdb[1] != COMMAND_HA_FORWARD_CLIENT_SCSI || arrived.data.size() < field::kHeader + 8) {
      continue;
    }
    const uint8_t* list = arrived.data.data() + field::kHeader;
    ArrivedUnmap unmap{LittleEndian(arrived.cdb.data() + 6, 8), {}};
    const uint64_t descriptors = BigEndian(list + 2, 2) / 16;
    for (uint64_t i = 0; i < descriptors && field::kHeader + 24 + 16 * i <= arrived.data.size(); ++i) {
      unmap.ranges.emplace_back(BigEndian(list + 8 + 16 * i, 8),
                                static_cast<uint32_t>(BigEndian(list + 16 + 16 * i, 4)));
    }
    unmaps.push_back(unmap);
  }
  return unmaps;
}

// A client's UNMAP forwarded by its node is passed on, whole and under its stamp, to the partner
// this node synchronizes, which the client's node leaves out: under this node's block barrier it
// lands there in order with the copies. When that fails the synchronisation is cancelled and the
// ranges marked for the partner; a partner another node synchronizes gets nothing from here.
TEST_F(MirroredWriteTest, AForwardedUnmapIsPassedOnToTheNodeThisOneSynchronizes) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  constexpr uint32_t kStamp = 0x1234;
  ScriptedPartner* partner = nullptr;
  CHAPartnerNode* node = SynchronizeAThirdNode(kSender, &partner);
  ASSERT_FALSE(HasFailure());
  ScriptedPartner& third = *partner;
  TestSession sender(kSender);
  // Two ranges apart, so that each is a mark of its own.
  const std::vector<std::pair<uint64_t, uint32_t>> ranges = {{kWrittenBlock, 2}, {kWrittenBlock + 256, 1}};

  const Forwarded passed = ForwardedUnmap(ranges, kStamp);
  EXPECT_EQ(Dispatch(*device_, &sender, passed.cdb, passed.data).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(ArrivedUnmaps(third), (std::vector<ArrivedUnmap>{{kStamp, ranges}}));
  EXPECT_EQ(MarkedBlocks(node), 0u);

  node->SetIsSynchronizingByCurrent(false);
  const Forwarded elsewhere = ForwardedUnmap(ranges, kStamp + 1);
  EXPECT_EQ(Dispatch(*device_, &sender, elsewhere.cdb, elsewhere.data).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(ArrivedUnmaps(third).size(), 1u);
  EXPECT_EQ(MarkedBlocks(node), 0u);

  node->SetIsSynchronizingByCurrent(true);
  third.lun().AnswerControl(COMMAND_HA_FORWARD_CLIENT_SCSI,
                            CheckCondition(ssc::kSenseAbortedCommand, 0, 0));
  const Forwarded failed = ForwardedUnmap(ranges, kStamp + 2);
  EXPECT_EQ(Dispatch(*device_, &sender, failed.cdb, failed.data).scsi_status, ssc::kScsiGood);
  EXPECT_FALSE(node->GetIsSynchronizingByCurrent());
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(MarkedBlocks(node), 2u);
  EXPECT_EQ(ArrivedUnmaps(third).size(), 2u);
}

// What this node passes on for another node to the partner it synchronizes names the node the
// write or UNMAP entered by, for a partner that reads it: there a tie of two nodes' clocks is
// then broken by the same identities as everywhere else. An older partner is sent none.
TEST_F(MirroredWriteTest, WhatIsPassedOnNamesTheNodeItEnteredBy) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  constexpr uint32_t kStamp = 0x2468;
  ScriptedPartner* partner = nullptr;
  CHAPartnerNode* node = SynchronizeAThirdNode(kSender, &partner);
  ASSERT_FALSE(HasFailure());
  ScriptedPartner& third = *partner;
  TestSession sender(kSender);
  struct Row {
    uint32_t version;
    uint8_t origin;
  };
  uint64_t block = kWrittenBlock;
  size_t unmaps = 0;
  for (const Row row : {Row{kLocalPartnerProtocolVersion, PassedOnOrigin(2)},
                        Row{kPassedOnOriginPartnerVersion - 1, 0}}) {
    SCOPED_TRACE(row.version);
    node->SetPartnerNodeVersion(row.version);
    std::vector<uint8_t> cdb(16, 0);
    EncodePartnerWriteCdb(PartnerWriteCdb{block, 1, kPartnerWriteSynchronized, kStamp}, cdb.data());
    ASSERT_EQ(Dispatch(*device_, &sender, cdb, std::vector<uint8_t>(512, 0x62)).scsi_status,
              ssc::kScsiGood);
    const std::vector<ArrivedCommand> arrived = third.lun().Arrived();
    const auto write = std::find_if(arrived.rbegin(), arrived.rend(), [](const ArrivedCommand& c) {
      return c.cdb[0] == SCSIOP_LV_HA_WRITE_COMMAND;
    });
    ASSERT_NE(write, arrived.rend()) << "the write was not passed on";
    EXPECT_EQ(DecodePartnerWriteCdb(write->cdb.data()),
              (PartnerWriteCdb{block, 1, kPartnerWriteRetransmitted, kStamp, false, row.origin}));
    const Forwarded unmap = ForwardedUnmap({{block + 256, 1}}, kStamp + 1);
    ASSERT_EQ(Dispatch(*device_, &sender, unmap.cdb, unmap.data).scsi_status, ssc::kScsiGood);
    const std::vector<ArrivedUnmap> passed = ArrivedUnmaps(third);
    ASSERT_EQ(passed.size(), ++unmaps);
    EXPECT_EQ(passed.back().stamp, UnmapParameter(kStamp + 1, row.origin));
    block += 512;
  }
}

// A client write or UNMAP of a partner that this node counts out of step, or synchronises, is
// one the partner sent before it left the mirror: written here, its range is marked for that
// partner, since a copy read here before it landed may have overwritten the partner's own. One
// of a partner in step, or synchronised by another node, marks nothing.
TEST_F(MirroredWriteTest, AClientWriteOfAPartnerOutOfStepHereIsMarkedForIt) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  CHAPartnerNode* sender = device_->AddPartnerNode(2, SYNCH_MIRROR, kSender);
  TestSession session(kSender);
  struct Case {
    const char* what;
    uint32_t status;
    bool by_this_node;
    bool marked;
  };
  uint64_t block = 8;
  uint64_t expected = 0;
  for (const Case& c : {Case{"counted out", HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, true},
                        Case{"synchronised here", HA_SYNC_STATUS_SYNCHRONIZING, true, true},
                        Case{"synchronised by another node", HA_SYNC_STATUS_SYNCHRONIZING, false, false},
                        Case{"in step", HA_SYNC_STATUS_SYNCHRONIZED, false, false}}) {
    sender->SetSyncStatus(c.status);
    sender->SetIsSynchronizingByCurrent(c.by_this_node);
    std::vector<uint8_t> cdb(16, 0);
    EncodePartnerWriteCdb(PartnerWriteCdb{block, 1, kPartnerWriteSynchronized}, cdb.data());
    EXPECT_EQ(Dispatch(*device_, &session, cdb, std::vector<uint8_t>(512, 0x61)).scsi_status,
              ssc::kScsiGood)
        << c.what;
    const Forwarded unmap = ForwardedUnmap({{block + 256, 1}}, 0x100 + static_cast<uint32_t>(block));
    EXPECT_EQ(Dispatch(*device_, &session, unmap.cdb, unmap.data).scsi_status, ssc::kScsiGood)
        << c.what;
    if (c.marked) expected += 2;  // the write's bitmap block and the UNMAP's
    EXPECT_EQ(MarkedBlocks(sender), expected) << c.what;
    block += 512;  // bitmap blocks of their own for the next case
  }
}

// Client writes on the injectable clock, from before the storage's host starts until it has
// gone.
class ManualClockWriteTest : public MirroredWriteTest {
 protected:
  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
};

// A partner that another node synchronises gets this node's client writes from that node
// alone, which passes them on; here they are only marked. When this node counts the
// synchroniser out (their link cut) it sends it none of them, and the partner ends its run
// without them: its word that it is in step, by its restore notice, its status notice or its
// answer as its link comes up, is not taken then. The partner is counted out with the regions
// marked for it and asked to leave, so that a copy of this node's brings them; taken in step,
// the two served different blocks as the same disk. Until it leaves it serves on this node's
// word: a client write after the count-out is acknowledged only once that word has lapsed.
// Without a synchroniser counted out, or without a write marked meanwhile, the word is taken.
TEST_F(ManualClockWriteTest, APartnerSynchronizedByANodeCountedOutHereIsNotTakenInStepWithoutItsWrites) {
  constexpr char kSynchronizer[] = "iqn.2026-12.local.lumivane:node-a";
  constexpr char kSynchronized[] = "iqn.2026-12.local.lumivane:node-c";
  constexpr uint8_t kMissedWrite = 6;
  SyncStatusRecord in_step;
  in_step.status = HA_SYNC_STATUS_SYNCHRONIZED;
  struct Case {
    const char* what;
    uint8_t code;
    std::vector<uint8_t> data;
    uint32_t synchronizer_status;
    bool written;  // a client write of this node's while the partner was synchronised
    bool taken;
  };
  constexpr uint8_t kAtFirstLink = 0;  // the word is the partner's answer as its link comes up
  const std::vector<uint8_t> status_notice = EncodeSyncStatusRecord(1, in_step);
  const Case cases[] = {
      {"its answer at its first link", kAtFirstLink, {}, HA_SYNC_STATUS_NOT_SYNCHRONIZED, true,
       false},
      {"a restore notice", COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, {},
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, false},
      {"a status notice", COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, status_notice,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, false},
      {"a restore notice, nothing written meanwhile", COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, {},
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, true},
      {"a restore notice, the synchroniser in step", COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, {},
       HA_SYNC_STATUS_SYNCHRONIZED, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(NewDevice());
    // A scripted partner of `name`, not started yet.
    const auto partner_named = [&](const char* name) {
      partners_.push_back(std::make_unique<ScriptedPartner>(name));
      partners_.back()->lun().AnswerLinkProbes();
      return partners_.back().get();
    };
    const auto linked = [&](CHAPartnerNode* node) {
      EXPECT_TRUE(Eventually([&] {
        return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) && node->GetSyncStatusIsActual();
      }));
    };
    std::string error;
    ScriptedPartner* synchronizer_partner = partner_named(kSynchronizer);
    ASSERT_TRUE(synchronizer_partner->Start(&error)) << error;
    CHAPartnerNode* synchronizer =
        device_->AddPartnerNode(2, SYNCH_MIRROR, kSynchronizer, synchronizer_partner->port(), 0, 15);
    linked(synchronizer);
    synchronizer->SetSyncStatus(c.synchronizer_status);
    ScriptedPartner* synchronized_partner = partner_named(kSynchronized);
    synchronized_partner->lun().AnswerControl(
        COMMAND_HA_HB_PING, AnswerWords({1, 1, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1, 0, 0}, 28));
    synchronized_partner->lun().AnswerControl(
        COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
        AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20));
    // At its first link the partner comes up once this node's view of it stands.
    const uint16_t port = c.code == kAtFirstLink ? ClosedPort() : 0;
    if (c.code != kAtFirstLink) {
      ASSERT_TRUE(synchronized_partner->Start(&error)) << error;
    }
    CHAPartnerNode* synchronized = device_->AddPartnerNode(
        3, SYNCH_MIRROR, kSynchronized,
        c.code == kAtFirstLink ? port : synchronized_partner->port(), 0, 15);
    if (c.code != kAtFirstLink) linked(synchronized);
    synchronized->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);
    synchronized->NoteWordGiven();  // its backward checks, as it serves after its run
    if (c.written) {
      ASSERT_NO_FATAL_FAILURE(Admit());
      PendingCommand write(*device_, client_, Write10(kWrittenBlock, 1), 512);
      ASSERT_TRUE(write.Wait());
      ASSERT_EQ(write.status(), ssc::kScsiGood);
      EXPECT_TRUE(WriteTypes(*synchronized_partner).empty()) << "sent past its synchroniser";
      EXPECT_EQ(MarkedBlocks(synchronized), 1u);
    }

    if (c.code == kAtFirstLink) {
      ASSERT_TRUE(synchronized_partner->Start(&error, "127.0.0.1", port)) << error;
      clock_.Advance(CurrentLinkPacing().login_retry_ms);  // the refused login's pause
      linked(synchronized);
    } else {
      SessionList sender(kSynchronized, "");
      Control notice(c.code, 1, static_cast<uint32_t>(c.data.size()));
      if (!c.data.empty()) notice.data = c.data;
      notice.buffer.Ptr = notice.data.data();
      notice.record.m_SessionInfo = &sender.bytes;
      EXPECT_EQ(device_->RunPartnerReceiver(c.code, &notice.record), 0u);
    }
    EXPECT_EQ(synchronized->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED, c.taken);
    if (!c.taken) {
      ASSERT_TRUE(Eventually([&] {
        return synchronized_partner->lun().ControlCount(COMMAND_HA_HB_PING_SHUTDOWN) == 1;
      })) << "the partner was not asked to leave";
      for (uint8_t reason : ShutdownReasons(*synchronized_partner)) EXPECT_EQ(reason, kMissedWrite);
      EXPECT_EQ(MarkedBlocks(synchronized), 1u) << "what it missed is no longer marked";
      // Holding itself in step, it serves on this node's word until it leaves: a client write
      // is acknowledged only once that word has lapsed.
      const uint64_t lapses_at = synchronized->WordLapsesAt();
      PendingCommand after(*device_, client_, Write10(kWrittenBlock + 256, 1), 512);
      ASSERT_TRUE(Eventually([&] {
        return device_->word_lapse_hold_.HeldCount() == 1 || after.completions() != 0;
      }));
      EXPECT_EQ(after.completions(), 0) << "acknowledged while the partner may serve on its word";
      clock_.SetMonotonicMilliseconds(lapses_at);
      ASSERT_TRUE(after.Wait());
      EXPECT_EQ(after.status(), ssc::kScsiGood);
    } else {
      EXPECT_FALSE(device_->word_lapse_hold_.Holding()) << "a partner taken in step was held";
    }
    device_.reset();  // waits for the request to leave
  }
}

// A partner in step whose SYNCHRONIZE CACHE fails may have lost cached writes it acknowledged,
// which ones unknown, and it reports the loss to the link's session once: answered ABORTED
// COMMAND, the client's retry found it flushed GOOD and the partner in step, its copy short of
// the writes. It is asked to stop instead, with every block marked for its return, and the
// client's flush is answered by the local one; the retry does not reach the partner. One that
// refuses to stop serves on this node's word: the flush's GOOD waits until the word has lapsed.
TEST_F(ManualClockWriteTest, APartnerWhoseCacheFlushFailsIsShutDownWithEveryBlockMarked) {
  struct Case {
    const char* what;
    ssc::SenseCode sense;
    ScriptedAnswer stop;  // its answer to the request to stop
    bool held;
  };
  const Case cases[] = {
      {"its storage lost cached writes", ssc::kSenseWriteError, Good(), false},
      {"it has just stopped itself", {ssc::kSenseAbortedCommand, 0x04, 0x00}, Good(), false},
      {"it refuses to stop", ssc::kSenseWriteError, CheckCondition(ssc::kSenseIllegalRequest, 0x20, 0),
       true},
  };
  const std::vector<uint8_t> synchronize_cache = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(NewDevice());
    device_->resolve_failures = true;
    device_->SetRole(0, HA_FAILOVER_HEARTBEAT);
    ScriptedPartner& partner = StartPartner();
    partner.lun().AnswerControl(COMMAND_HA_HB_PING,
                                AnswerWords({1, 1, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1, 0, 0}, 28));
    partner.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, c.stop);
    CHAPartnerNode* node = Link(2, partner, HA_SYNC_STATUS_SYNCHRONIZED);
    node->NoteWordGiven();
    ASSERT_NO_FATAL_FAILURE(Admit());
    partner.lun().Script(0x35, {CheckCondition(c.sense.key, c.sense.asc, c.sense.ascq)});
    for (const bool retry : {false, true}) {
      SCOPED_TRACE(retry ? "its retry" : "the flush");
      PendingCommand flush(*device_, &client_, synchronize_cache, {});
      // The retry comes once the word has lapsed.
      if (c.held && !retry) {
        ASSERT_TRUE(Eventually([&] {
          return device_->word_lapse_hold_.HeldCount() == 1 || flush.completions() != 0;
        }));
        EXPECT_EQ(flush.completions(), 0) << "flushed GOOD while the partner may serve on its word";
        clock_.SetMonotonicMilliseconds(node->WordLapsesAt());
      }
      ASSERT_TRUE(flush.Wait());
      EXPECT_EQ(flush.status(), ssc::kScsiGood) << int(flush.key()) << "/" << int(flush.asc());
      EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    }
    EXPECT_EQ(partner.lun().Count(0x35), 1u);
    EXPECT_GE(partner.lun().ControlCount(COMMAND_HA_HB_PING_SHUTDOWN), 1u);
    EXPECT_EQ(node->GetPartnerStorageSizeInSectors(), (1u << 20) / 512);
    EXPECT_EQ(MarkedBlocks(node), CSyncStorageBitMap::BitsFor(node->GetPartnerStorageSizeInSectors(),
                                                              CHAPartnerNode::SyncBlockSectors(512)));
    EXPECT_TRUE(device_->get_is_node_active());
  }
}

// A partner that goes leaves its last writes with this node, which passes them on to each
// partner in step. A partner out of step (counted out here, or synchronised by any node) has
// them marked instead: it may have left the mirror by its own decision while the gone node's
// writes were on their way, and the fast synchronisation that brings it back copies only what
// is marked, from a node that never saw those writes fail.
TEST_F(MirroredWriteTest, AGonePartnersLastWritesArePassedOnToAPartnerInStepAndMarkedForOneOutOfStep) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  CHAPartnerNode* sender = device_->AddPartnerNode(2, SYNCH_MIRROR, kSender);
  TestSession session(kSender);
  ScriptedPartner& third = StartPartner();
  CHAPartnerNode* node = Link(3, third, HA_SYNC_STATUS_SYNCHRONIZED);
  node->SetPartnerNodeVersion(kLocalPartnerProtocolVersion);  // one that takes passed-on writes
  struct Case {
    const char* what;
    uint32_t status;
    bool by_this_node;
    bool passed;
  };
  uint64_t block = kWrittenBlock;
  uint64_t written = 0;
  uint64_t marked = 0;
  uint32_t stamp = 0x3000;
  for (const Case& c : {Case{"in step", HA_SYNC_STATUS_SYNCHRONIZED, false, true},
                        Case{"counted out", HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, false},
                        Case{"synchronised by another node", HA_SYNC_STATUS_SYNCHRONIZING, false, false},
                        Case{"synchronised here", HA_SYNC_STATUS_SYNCHRONIZING, true, false}}) {
    SCOPED_TRACE(c.what);
    sender->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    // The write reaches this node while the third is in step: nothing marks it for the third.
    node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    node->SetIsSynchronizingByCurrent(false);
    std::vector<uint8_t> cdb(16, 0);
    EncodePartnerWriteCdb(PartnerWriteCdb{block, 1, kPartnerWriteSynchronized, ++stamp}, cdb.data());
    ASSERT_EQ(Dispatch(*device_, &session, cdb, std::vector<uint8_t>(512, 0x71)).scsi_status, ssc::kScsiGood);
    ASSERT_EQ(MarkedBlocks(node), marked);
    const size_t writes = WriteTypes(third).size();
    node->SetSyncStatus(c.status);
    node->SetIsSynchronizingByCurrent(c.by_this_node);
    sender->ShutdownNode(true);
    ++written;
    if (c.passed) {
      ASSERT_TRUE(Eventually([&] { return WriteTypes(third).size() == writes + written; }));
    } else {
      // Every write of the gone partner this node still holds, each in a bitmap block of its own.
      marked = written;
      ASSERT_TRUE(Eventually([&] { return MarkedBlocks(node) == marked; }));
      EXPECT_EQ(WriteTypes(third).size(), writes) << "a partner out of step was sent the write";
    }
    EXPECT_EQ(MarkedBlocks(node), marked);
    block += 512;  // a bitmap block of its own for the next case
  }
}

// A write whose failure comes back after the partners stopped keeping the places of later
// writes (its report waited behind a long decision) is not sent again: it would be written
// whole there, over writes made since. The partner is marked and decided about instead.
TEST_F(MirroredWriteTest, AWriteOlderThanItsPlaceAtThePartnersIsNotSentAgain) {
  ScriptedPartner& partner = StartPartner();
  // A partner time-out of a second: the held write fails as unanswered.
  CHAPartnerNode* node = Link(2, partner, HA_SYNC_STATUS_SYNCHRONIZED, 1);
  ASSERT_NO_FATAL_FAILURE(Admit());
  // Places kept a millisecond: any write is older than that once its failure comes back.
  device_->m_WriteOrder.SetKeepMilliseconds(1);
  partner.lun().HoldWrites();
  PendingCommand write(*device_, client_, Write10(kWrittenBlock, 2), 1024);
  EXPECT_TRUE(Eventually([&] { return write.completions() == 1 || partner.lun().Held() > 1; }));
  EXPECT_EQ(partner.lun().Count(SCSIOP_LV_HA_WRITE_COMMAND), 1u) << "the old write was sent again";
  partner.lun().ReleaseHeld();
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(device_->failures(), std::vector<uint32_t>{2});
  EXPECT_EQ(MarkedBlocks(node), 1u);
}

// The window after this node's run brought a partner in step: the other nodes may not know yet
// and send their writes to this node alone, so until the partner's restore notice and for two
// send time-outs after it this node passes on the client writes and UNMAPs it gets from them,
// and not after. A pass-on the partner fails in that
// window leaves it counted out with the range marked: counted in step, it would have served the
// old data.
class JustInStepTest : public MirroredWriteTest {
 protected:
  static constexpr uint32_t kSendTimeoutSeconds = 15;
  static constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";

  // Partner 3 on the scripted partner, out of step, brought in step by a fast run of this node
  // that finds nothing marked; the sender, partner 2, linked and in step.
  CHAPartnerNode* BroughtInStep() {
    // The sender's links log in to a target of its own name, which its sessions here carry.
    partners_.push_back(std::make_unique<ScriptedPartner>(kSender));
    ScriptedPartner& sender_partner = *partners_.back();
    sender_partner.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(sender_partner.Start(&error)) << error;
    CHAPartnerNode* sender = device_->AddPartnerNode(2, SYNCH_MIRROR, kSender,
                                                     sender_partner.port(), 0, kSendTimeoutSeconds);
    EXPECT_TRUE(Eventually([&] { return sender->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    EXPECT_TRUE(Eventually([&] { return sender->GetSyncStatusIsActual(); }));
    sender->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    ScriptedPartner& third = StartPartner();
    third.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
    CHAPartnerNode* node = Link(3, third, HA_SYNC_STATUS_NOT_SYNCHRONIZED, kSendTimeoutSeconds);
    EXPECT_TRUE(Eventually([&] { return NodeUnmaps(node->GetScsiParams()); }));
    node->EnableFastSync();  // it was in step once, and its bitmap holds what it missed since
    EXPECT_EQ(node->Synchronize(HA_SYNCH_TYPE_FAST, 0, &device_->storage(),
                                &device_->m_BlocksBarrier, nullptr, nullptr, 0, 512, 0),
              0u);
    EXPECT_TRUE(Eventually([&] { return node->LastSynchronizationResult() != os::kStillActive; }));
    EXPECT_EQ(node->LastSynchronizationResult(), 0u);
    EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
    return node;
  }
  // A client write of the sender's, as the sender sends it to a partner in step.
  Completed Received(uint8_t fill) {
    return Dispatch(*device_, &sender_, ReceivedWriteCdb(), std::vector<uint8_t>(512, fill));
  }
  ScriptedPartner& third() { return *partners_.back(); }
  // The partner command `code` (version 1) of `sender`, with room for an answer of `length`.
  Completed FromPartner(const CHAPartnerNode& sender, uint8_t code, uint32_t length) {
    TestSession session(sender.Name());
    std::vector<uint8_t> cdb(16, 0);
    EncodePartnerControlCdb({code, 1, 0}, cdb.data());
    return Dispatch(*device_, &session, cdb, {}, length);
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  TestSession sender_{kSender};
};

// The partner serves only from its restore, which may come long after the run (its restore
// section, the imports, a slow ping of a partner it cannot reach): until its notice, which it
// sends here last, the other nodes may still send their writes here alone, and for two send
// time-outs after it those they sent before they heard may still arrive. The clock moves as the
// window rows always moved it, each move with a write between: the link's probes run on the same
// clock, and one in flight across two moves with nothing between them was timed out.
TEST_F(JustInStepTest, WritesAndUnmapsArePassedOnUntilTheRestoreNoticeAndTwoSendTimeOutsAfter) {
  CHAPartnerNode* node = BroughtInStep();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Received(0x41).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(third()), std::vector<uint8_t>{kPartnerWriteRetransmitted});
  const Forwarded unmap = ForwardedUnmap({{kWrittenBlock, 2}}, 0x4321);
  EXPECT_EQ(Dispatch(*device_, &sender_, unmap.cdb, unmap.data).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(ArrivedUnmaps(third()).size(), 1u);

  clock_.Advance(2'000ull * kSendTimeoutSeconds + 1);  // the restore took long
  EXPECT_EQ(Received(0x42).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(third()).size(), 2u)
      << "a write the restoring partner missed was answered GOOD before it told of its restore";

  EXPECT_EQ(FromPartner(*node, COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, 0).scsi_status, ssc::kScsiGood);
  clock_.Advance(2'000ull * kSendTimeoutSeconds);  // the window's last moment
  EXPECT_EQ(Received(0x43).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(third()).size(), 3u);

  clock_.Advance(1);  // past it, the sender knows, and writes to the partner itself
  EXPECT_EQ(Received(0x44).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(Dispatch(*device_, &sender_, unmap.cdb, unmap.data).scsi_status, ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(third()).size(), 3u);
  EXPECT_EQ(ArrivedUnmaps(third()).size(), 1u);
}

// In step since by another node's run (or word), the partner's restore is that node's to cover.
TEST_F(JustInStepTest, ARestoreNoticeOfAPartnerInStepByAnotherRunPassesNothingOn) {
  CHAPartnerNode* node = BroughtInStep();
  ASSERT_FALSE(HasFailure());
  node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);
  node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(FromPartner(*node, COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, 0).scsi_status,
            ssc::kScsiGood);
  EXPECT_EQ(Received(0x41).scsi_status, ssc::kScsiGood);
  EXPECT_TRUE(WriteTypes(third()).empty());
}

TEST_F(JustInStepTest, APassOnThePartnerFailsInTheWindowCountsItOutWithTheRangeMarked) {
  CHAPartnerNode* node = BroughtInStep();
  ASSERT_FALSE(HasFailure());
  third().lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, {CheckCondition(ssc::kSenseAbortedCommand, 0, 0)});
  Received(0x44);
  EXPECT_EQ(WriteTypes(third()).size(), 1u);
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED)
      << "the partner that missed the write is still counted in step";
  EXPECT_EQ(MarkedBlocks(node), 1u);
}


// The image device's entry points with its Dispatch wrapped, so that a test sees how many of the
// storage's WRITE(16) completions (the data writes of the node) have returned to it (one
// process-wide count: one fixture at a time).
class StorageEndsCounted {
 public:
  static ssc::StorageDeviceInterface Wrap(const ssc::StorageDeviceInterface& entry) {
    dispatch_ = entry.m_funcSscPort_Dispatch;
    ssc::StorageDeviceInterface wrapped = entry;
    wrapped.m_funcSscPort_Dispatch = &Dispatch;
    return wrapped;
  }
  static int returned() { return returned_.load(); }

 private:
  struct Routine {
    ssc::CompletionRoutine routine;
    void* context;
  };
  static uint32_t Dispatch(ssc::DeviceHandle device, ssc::LUMIVANE_SCSI_COMMAND* command,
                           ssc::CompletionRoutine routine, void* context) {
    constexpr uint8_t kWrite16 = 0x8A;
    if (command->m_Cdb[0] != kWrite16) return dispatch_(device, command, routine, context);
    auto* wrapped = new Routine{routine, context};
    const uint32_t status = dispatch_(device, command, &End, wrapped);
    if (status != 0) delete wrapped;
    return status;
  }
  static void End(void* context) {
    const std::unique_ptr<Routine> wrapped(static_cast<Routine*>(context));
    wrapped->routine(wrapped->context);
    returned_.fetch_add(1);
  }

  static inline ssc::SscPortDispatchFn dispatch_ = nullptr;
  static inline std::atomic<int> returned_{0};
};

// The node's storage bound by the image plug-in's entry points, as over an image file, with the
// returns of its completions counted. Written through (the image's default), a write's storage
// write ends on the module's worker that ran the image's shared flush.
class FlushedEndsTest : public MirroredWriteTest {
 protected:
  void SetUp() override {
    MirroredWriteTest::SetUp();
    const ssc::StorageDeviceInterface entry = EntryPoints(host_->FindDevice("disk")->module());
    device_.reset();
    ASSERT_EQ(host_->CloseDevice("disk", 0), 0u);
    const ssc::NameValuePair pairs[] = {{"file", "C:\\images\\disk.img"}};
    ssc::DeviceHandle handle = nullptr;
    ASSERT_EQ(entry.m_funcSscPort_Create(&handle, "bound", pairs, 1), 0u);
    device_ = std::make_unique<DispatchDevice>();
    ASSERT_EQ(device_->BindStorage(handle, StorageEndsCounted::Wrap(entry)), 0u);
    device_->set_is_node_active(true);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  }
  void TearDown() override {
    // The host does not know the plug-in's device bound here, so it would outlive the test and
    // keep the image from the next one.
    if (device_) {
      EXPECT_EQ(device_->storage().Close(0), 0u);
    }
    MirroredWriteTest::TearDown();
  }
};

// A partner's write to pass on to the partner this node synchronises waits for that partner's
// answer: its end runs on the device's own threads, and the storage's completion on the flush's
// worker returns at once, free for the next flush, while the passed-on write is still out.
TEST_F(FlushedEndsTest, APassOnThatWaitsForItsPartnerIsNotWaitedForOnTheFlushesThread) {
  constexpr char kSender[] = "iqn.2026-12.local.lumivane:sender";
  ScriptedPartner* third = nullptr;
  CHAPartnerNode* node = SynchronizeAThirdNode(kSender, &third);
  TestSession sender(kSender);
  third->lun().HoldWrites();
  const int returned = StorageEndsCounted::returned();

  PendingCommand write(*device_, sender, ReceivedWriteCdb(), 512);
  ASSERT_EQ(write.dispatched(), 0u);
  ASSERT_TRUE(Eventually([&] { return third->lun().Held() == 1; }));
  EXPECT_TRUE(Eventually([&] { return StorageEndsCounted::returned() > returned; }))
      << "the storage's completion waits for the partner's answer";
  EXPECT_EQ(write.completions(), 0);
  third->lun().ReleaseHeld();
  ASSERT_TRUE(write.Wait());
  EXPECT_EQ(write.status(), ssc::kScsiGood);
  EXPECT_EQ(WriteTypes(*third), std::vector<uint8_t>{kPartnerWriteRetransmitted});
  EXPECT_EQ(MarkedBlocks(node), 0u);
}

}  // namespace
}  // namespace duplane::testing
