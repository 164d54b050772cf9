// The decision about a partner that stopped taking commands, and the relayed pings it rests on,
// against scripted partners over real logins on loopback: which node goes on under node majority
// and under heartbeat, which events are reported, what is sent to whom, and which partners may
// relay a ping.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/synchronized_routine.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane::testing {
namespace {

constexpr char kGone[] = "iqn.2026-12.local.lumivane:gone";

// A ping answer of version 3: the responder's state as it reports it.
ScriptedAnswer PingAnswer(uint32_t active, uint32_t sync_count, uint32_t heartbeat_count,
                          uint32_t storage_timeout = 0, uint32_t responded = 1) {
  return AnswerWords({responded, active, HA_SYNC_STATUS_SYNCHRONIZED, sync_count, heartbeat_count,
                      storage_timeout, 0},
                     28);
}

constexpr uint8_t kSynchronizeCache10 = 0x35;

// A storage whose commands stay in flight until the test completes them.
struct HeldStorage {
  static uint32_t Dispatch(ssc::DeviceHandle handle, ssc::LUMIVANE_SCSI_COMMAND* command,
                           ssc::CompletionRoutine routine, void* context) {
    command->m_CompletionRoutine = routine;
    command->m_CompletionContext = context;
    // The flush of a node that shuts itself down is answered at once.
    if (command->m_Cdb[0] == kSynchronizeCache10) {
      command->m_ScsiStatus = ssc::kScsiGood;
      routine(context);
      return 0;
    }
    auto* storage = static_cast<HeldStorage*>(handle);
    std::lock_guard hold(storage->lock);
    storage->held.push_back(command);
    return 0;
  }
  static uint32_t Service(void*, uint32_t code, const void* input, uint32_t length, void*,
                          uint32_t, uint32_t*) {
    return code == ssc::LV_CALLBACK_SYNCHRONIZE ? StartSynchronizedRoutine(input, length) : 0;
  }
  static uint32_t Prepare(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND*) { return 0; }
  static uint32_t Completed(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND*) { return 0; }
  static uint32_t Control(ssc::DeviceHandle, const ssc::NameValuePair*, uint32_t, void*,
                          uint32_t*) {
    return ssc::kStatusNotImplemented;
  }
  HeldStorage() {
    record.Size = ssc::kStorageInterfaceSize;
    record.m_hDevice = this;
    record.m_funcSscPort_Dispatch = &Dispatch;
    record.m_funcSscPort_Prepare = &Prepare;
    record.m_funcSscPort_CommandCompleted = &Completed;
    record.m_funcSscPort_ControlRequest = &Control;
  }
  void CompleteAll() {
    std::vector<ssc::LUMIVANE_SCSI_COMMAND*> commands;
    {
      std::lock_guard hold(lock);
      commands.swap(held);
    }
    for (ssc::LUMIVANE_SCSI_COMMAND* command : commands) {
      command->m_ScsiStatus = ssc::kScsiGood;
      command->m_CompletionRoutine(command->m_CompletionContext);
    }
  }

  ssc::StorageDeviceInterface record{};
  std::mutex lock;
  std::vector<ssc::LUMIVANE_SCSI_COMMAND*> held;
};

class FailureResolutionTest : public ::testing::Test {
 protected:
  FailureResolutionTest() {
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  }
  ~FailureResolutionTest() override {
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_.reset();  // its links go before the partners they reach
  }
  // The plug-in's module over `service`, whose thread runs what the device hands it (a
  // notice's request to leave, a resolution's storage); the test ends it with
  // CHADevice::DeinitializeModule.
  static bool InitializeModuleOn(HeldStorage& service) {
    return CHADevice::initialize_module(reinterpret_cast<ssc::LoggerObject*>(&service),
                                        &HeldStorage::Service, &service, HA_TRANSPORT_INTERNAL, 0,
                                        0) == 0;
  }
  ScriptedPartner& StartPartner() {
    partners_.push_back(std::make_unique<ScriptedPartner>());
    ScriptedPartner& partner = *partners_.back();
    partner.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(partner.Start(&error)) << error;
    return partner;
  }
  // A partner of `type` and priority `id` (its id one more) on `partner` (its synchronisation link, and with
  // `heartbeat` a heartbeat link too, its commands timed out after `timeout_seconds`), synchronized once linked.
  CHAPartnerNode* Link(uint32_t id, uint32_t type, ScriptedPartner& partner,
                       bool heartbeat = false, uint32_t timeout_seconds = 15) {
    CHAPartnerNode* node = device_->AddPartnerNode(id + 1, type, kPartnerTarget, partner.port(),
                                                   heartbeat ? partner.port() : 0, timeout_seconds, id);
    EXPECT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    if (heartbeat) {
      EXPECT_TRUE(
          Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT); }));
    }
    EXPECT_TRUE(Eventually([&] { return node->GetSyncStatusIsActual(); }));
    node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    return node;
  }
  // A synchronous partner that no command reaches; on `port` (one where nothing listens) its
  // portal refuses connections, as a node's does whose service has ended.
  CHAPartnerNode* Unreachable(uint32_t id, uint32_t type = SYNCH_MIRROR, uint16_t port = 0) {
    CHAPartnerNode* node = device_->AddPartnerNode(id + 1, type, kGone, port, 0, 15, id);
    node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    return node;
  }
  // The events of the resolution among those the device reported.
  std::vector<uint16_t> ResolutionEvents() {
    std::vector<uint16_t> events;
    for (uint16_t code : device_->events()) {
      if (code == 791 || code == 798 || code == 812 || code == 813) events.push_back(code);
    }
    return events;
  }
  // A third node's notice that the partner missed a write of blocks 64-71: what the receiver
  // answers.
  uint32_t NoticeOfAWriteThePartnerMissed() {
    return ReceiveFailedWriteNotice(*device_, kPartnerTarget, 64, 8);
  }
  bool Resolve(CHAPartnerNode* partner) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    bool shutdown = false;
    device_->SolvePartnerCmdSendFailure(partner, &shutdown);
    return shutdown;
  }

  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<DispatchDevice> device_ = std::make_unique<DispatchDevice>();
};

using Events = std::vector<uint16_t>;

TEST_F(FailureResolutionTest, NodeMajorityStaysOnlyWithTheWitnessVote) {
  struct Case {
    uint32_t granted;
    bool shutdown;
    Events events;
  };
  for (const Case& c : {Case{1, false, {}}, Case{0, true, {791}}}) {
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(0, HA_FAILOVER_NODE_MAJORITY);
    CHAPartnerNode* failed = Unreachable(1);
    ScriptedPartner& witness = StartPartner();
    Link(2, WITNESS_NODE, witness);
    witness.lun().AnswerControl(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, AnswerWords({c.granted}));
    EXPECT_EQ(Resolve(failed), c.shutdown) << c.granted;
    EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP), 1u);
    EXPECT_EQ(ResolutionEvents(), c.events);
    EXPECT_EQ(device_->get_is_node_active(), !c.shutdown);
    EXPECT_EQ(failed->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  }
}

TEST_F(FailureResolutionTest, NodeMajorityWithoutAReachablePartnerAsksNobody) {
  device_->SetRole(0, HA_FAILOVER_NODE_MAJORITY);
  CHAPartnerNode* failed = Unreachable(1);
  ScriptedPartner& witness = StartPartner();
  Link(2, WITNESS_NODE, witness);
  // The witness's link is up, but it does not answer a probe sent now.
  witness.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, CheckCondition(0x02, 0x04, 0));
  EXPECT_TRUE(Resolve(failed));
  EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP), 0u);
  EXPECT_EQ(ResolutionEvents(), Events{791});
  EXPECT_EQ(device_->event_texts()[device_->events().size() - 2],
            (std::vector<std::string>{device_->TargetName(), kGone}));  // before the own 775
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
}

// A storage command older than the partner command time-out less a tenth (13500 ms of 15 s)
// shuts the node down even with the majority, and the degradation is reported once.
TEST_F(FailureResolutionTest, NodeMajorityStopsForALateStorageAndReportsTheDegradationOnce) {
  device_->SetRole(0, HA_FAILOVER_NODE_MAJORITY);
  HeldStorage storage;
  // The storage is bound through the module's service, which takes every request here.
  ASSERT_TRUE(InitializeModuleOn(storage));
  ASSERT_EQ(device_->BindStorage(&storage.record), 0u);
  CHAPartnerNode* failed = Unreachable(1);
  ScriptedPartner& witness = StartPartner();
  Link(2, WITNESS_NODE, witness);
  witness.lun().AnswerControl(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, AnswerWords({1}));

  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  uint8_t data[512] = {};
  StorageReadWriteRequest request;
  BuildStorageReadWriteRequest(&request, true, 0, 1, data, sizeof data, [](void*) {}, nullptr);
  ASSERT_EQ(device_->storage().SendAsyncReadWriteSscCommand(&request), 0u);
  clock.Advance(13500);
  EXPECT_FALSE(Resolve(failed));  // not older yet: the witness's vote keeps the node
  EXPECT_TRUE(ResolutionEvents().empty());
  clock.Advance(1);
  // Each resolution gave the partner up; back in step, it fails once more.
  failed->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  device_->set_is_node_active(true);
  EXPECT_TRUE(Resolve(failed));
  EXPECT_EQ(ResolutionEvents(), (Events{813, 798}));
  failed->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  device_->set_is_node_active(true);
  Resolve(failed);
  EXPECT_EQ(ResolutionEvents(), (Events{813, 798, 798}));
  storage.CompleteAll();
  device_.reset();
  CHADevice::DeinitializeModule();
}

// A partner that an earlier resolution gave up is not resolved again when a later command to it
// fails (each of the writes in flight when it went): under either strategy nobody is asked,
// nothing is reported and the node goes on.
TEST_F(FailureResolutionTest, APartnerAlreadyOutIsNotResolvedAgain) {
  for (const uint32_t strategy : {HA_FAILOVER_HEARTBEAT, HA_FAILOVER_NODE_MAJORITY}) {
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(0, strategy);
    ScriptedPartner& responder = StartPartner();
    CHAPartnerNode* out = Link(1, SYNCH_MIRROR, responder, true);
    ScriptedPartner& witness = StartPartner();
    Link(2, WITNESS_NODE, witness);
    out->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    const size_t reported = device_->events().size();
    EXPECT_FALSE(Resolve(out)) << strategy;
    EXPECT_TRUE(device_->get_is_node_active()) << strategy;
    EXPECT_EQ(responder.lun().ControlCount(COMMAND_HA_HB_PING), 0u) << strategy;
    EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_HB_PING), 0u) << strategy;
    EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP), 0u) << strategy;
    EXPECT_EQ(device_->events().size(), reported) << strategy;
    // The same partner in step is resolved: the heartbeat asks it, the majority its witness.
    out->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    responder.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(0, 0, 0, 0, 0));
    witness.lun().AnswerControl(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, AnswerWords({1}));
    Resolve(out);
    EXPECT_EQ(responder.lun().ControlCount(COMMAND_HA_HB_PING) +
                  witness.lun().ControlCount(COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP),
              1u)
        << strategy;
  }
}

// A node out of the mirror decides nothing about a partner that missed its command: it records
// what the partner answers, and a partner that answers along no path keeps the place it had.
// Counted out by a node that cannot have gone on without it, a partner only stopped a while
// left the mirror on its return, and neither node was in step to bring it back.
TEST_F(FailureResolutionTest, ANodeOutOfTheMirrorRecordsAPartnersAnswerAndCountsNoSilentOneOut) {
  device_->set_is_node_active(false);
  CHAPartnerNode* silent = Unreachable(1);
  EXPECT_TRUE(Resolve(silent));
  EXPECT_EQ(silent->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  ScriptedPartner& responder = StartPartner();
  CHAPartnerNode* answering = Link(2, SYNCH_MIRROR, responder, true);
  responder.lun().AnswerControl(COMMAND_HA_HB_PING,
                                AnswerWords({1, 0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, 0, 0, 0, 0}, 28));
  EXPECT_TRUE(Resolve(answering));
  EXPECT_EQ(answering->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
}

// A node out of the mirror keeps out of the failover section it shares with the nodes in step:
// with its links coming and going, each entry of its own whose answer or leave a link lost kept
// the section at them for the entry's whole time-out, and their decisions waited there until
// they gave up a partner that was in step. In the mirror, the same decision takes the section.
TEST_F(FailureResolutionTest, ANodeOutOfTheMirrorDecidesWithoutTakingTheFailoverSection) {
  ScriptedPartner& responder = StartPartner();
  CHAPartnerNode* partner = Link(1, SYNCH_MIRROR, responder, true);
  responder.lun().AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD,
                                AnswerWords({kDistributedAccepted}));
  responder.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(0, 1, 1));
  ASSERT_TRUE(device_->ShareLocksWithPartners());

  device_->set_is_node_active(false);
  EXPECT_TRUE(Resolve(partner));
  EXPECT_EQ(responder.lun().ControlCount(COMMAND_HA_DIST_CRIT_SECTION_CMD), 0u);
  EXPECT_EQ(responder.lun().ControlCount(COMMAND_HA_HB_PING), 1u);

  device_->set_is_node_active(true);
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  Resolve(partner);
  EXPECT_EQ(responder.lun().ControlCount(COMMAND_HA_DIST_CRIT_SECTION_CMD), 2u);  // enter, leave
}

TEST_F(FailureResolutionTest, HeartbeatDecidesByTheRespondersStateThenByPriority) {
  struct Case {
    const char* what;
    uint32_t own_priority, responder_priority;
    ScriptedAnswer answer;
    bool refuses;  // the responder refuses the request to leave: it counts this node out
    bool shutdown;
    Events events;
    std::vector<uint8_t> reasons;  // of the shutdown pings the responder got
  };
  const Case cases[] = {
      {"the responder outranks", 1, 0, PingAnswer(1, 1, 1), false, true, {791}, {}},
      {"this node outranks", 0, 1, PingAnswer(1, 1, 1), false, false, {}, {1}},
      {"the responder is not active", 1, 0, PingAnswer(0, 1, 1), false, false, {}, {1}},
      {"the responder's storage is late", 1, 0, PingAnswer(1, 1, 1, 1), false, false, {}, {2}},
      {"this node outranks, the responder refuses", 0, 1, PingAnswer(1, 1, 1), true, true, {791}, {1}},
      {"the late responder refuses", 1, 0, PingAnswer(1, 1, 1, 1), true, true, {791}, {2}},
  };
  for (const Case& c : cases) {
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(c.own_priority, HA_FAILOVER_HEARTBEAT);
    ScriptedPartner& responder = StartPartner();
    CHAPartnerNode* node = Link(c.responder_priority, SYNCH_MIRROR, responder);
    responder.lun().AnswerControl(COMMAND_HA_HB_PING, c.answer);
    if (c.refuses) {
      responder.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN,
                                    CheckCondition(ssc::kSenseNoSense, kAscAskerCountedOut, 0));
    }
    EXPECT_EQ(Resolve(node), c.shutdown) << c.what;
    EXPECT_EQ(device_->get_is_node_active(), !c.shutdown) << c.what;
    EXPECT_EQ(ResolutionEvents(), c.events) << c.what;
    EXPECT_EQ(ShutdownReasons(responder), c.reasons) << c.what;
    // A responder that stays keeps its state; one that is asked to stop is not synchronized.
    EXPECT_EQ(node->GetSyncStatus(),
              c.shutdown ? HA_SYNC_STATUS_SYNCHRONIZED : HA_SYNC_STATUS_NOT_SYNCHRONIZED)
        << c.what;
  }
}

// A responder whose service has ended (its portal refuses connections) and that no path reaches
// is shut down unasked, whatever its priority.
TEST_F(FailureResolutionTest, HeartbeatWithNoAnswerOnAnyPathShutsTheResponderDownUnasked) {
  device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
  CHAPartnerNode* failed = Unreachable(0, SYNCH_MIRROR, ClosedPort());
  ScriptedPartner& relay = StartPartner();
  Link(2, SYNCH_MIRROR, relay);
  // The relay answers, but did not reach the responder either.
  relay.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(0, 0, 0, 0, 0));
  EXPECT_FALSE(Resolve(failed));
  EXPECT_EQ(relay.lun().ControlCount(COMMAND_HA_HB_PING), 1u);
  EXPECT_TRUE(ShutdownReasons(relay).empty());
  EXPECT_EQ(failed->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_TRUE(ResolutionEvents().empty());
}

// A partner counted out without its answer that it stops serves on the word it last had from
// this node (its portals refused this node while its clients still reach it): the GOOD of this
// node's client writes waits until that word has lapsed at the partner. One that answered the
// request to stop, or that was never given a word, holds nothing. (One that refused the request
// is not counted out: this node leaves instead.)
TEST_F(FailureResolutionTest, APartnerCountedOutUnstoppedHoldsTheWritesUntilItsWordLapses) {
  struct Case {
    const char* what;
    bool refusing_portals;  // else it answers the ping, and the request to stop with `stop`
    bool word_given;
    ScriptedAnswer stop;
    bool held;
  };
  const Case cases[] = {
      {"gone by its refusing portals, given a word", true, true, {}, true},
      {"gone by its refusing portals, given no word", true, false, {}, false},
      {"answered the ping and the request to stop", false, true, Good(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(0, HA_FAILOVER_HEARTBEAT);
    CHAPartnerNode* partner = nullptr;
    if (c.refusing_portals) {
      partner = Unreachable(1, SYNCH_MIRROR, ClosedPort());
    } else {
      ScriptedPartner& responder = StartPartner();
      partner = Link(1, SYNCH_MIRROR, responder);
      responder.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(1, 1, 1));
      responder.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, c.stop);
    }
    if (c.word_given) partner->NoteWordGiven();
    const uint64_t given = os::MonotonicMilliseconds();
    EXPECT_FALSE(device_->word_lapse_hold_.Holding());
    EXPECT_FALSE(Resolve(partner));
    EXPECT_EQ(partner->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    EXPECT_EQ(device_->word_lapse_hold_.Holding(), c.held);
    if (c.word_given) {
      // The partner's send time-out (15 s) and a fiftieth of it for the clocks' rates.
      EXPECT_GE(partner->WordLapsesAt(), given + 15'300);
      EXPECT_LE(partner->WordLapsesAt(), os::MonotonicMilliseconds() + 15'300);
    }
  }
}

// The backward connection check renews the asker's word unless this node counts it out: then
// it answers the link valid and the asker counted out, which renews nothing while the asker
// serves, and gives no word (a count-out's hold would last a loss time past it).
TEST_F(FailureResolutionTest, TheBackwardCheckTellsAnAskerCountedOutThatItIsOut) {
  struct Case {
    const char* what;
    uint32_t asker_status;
    uint8_t answer;
    bool word_given;
  };
  // Counted out first, while no word was ever given: one given there shows.
  const Case cases[] = {
      {"counted out", HA_SYNC_STATUS_NOT_SYNCHRONIZED, kBackwardLinkValid | kBackwardGivesNoWord,
       false},
      {"in step", HA_SYNC_STATUS_SYNCHRONIZED, kBackwardLinkValid, true},
      {"being synchronised", HA_SYNC_STATUS_SYNCHRONIZING, kBackwardLinkValid, true},
  };
  ScriptedPartner& asker = StartPartner();
  CHAPartnerNode* node = Link(1, SYNCH_MIRROR, asker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node->SetSyncStatus(c.asker_status);
    SessionList sender(kPartnerTarget, "");
    Control check(COMMAND_HA_CHECK_BACKWARD_CONNECTION, 1, 4, HA_CHANNEL_TYPE_SYNC);
    check.record.m_SessionInfo = &sender.bytes;
    const uint64_t before = os::MonotonicMilliseconds();
    const uint64_t lapse_before = node->WordLapsesAt();
    ASSERT_EQ(device_->RunPartnerReceiver(COMMAND_HA_CHECK_BACKWARD_CONNECTION, &check.record), 0u);
    EXPECT_EQ(check.data, (std::vector<uint8_t>{c.answer, 0, 0, 0}));
    if (c.word_given) {
      EXPECT_GE(node->WordLapsesAt(), before + 15'300);
    } else {
      EXPECT_EQ(node->WordLapsesAt(), lapse_before);
    }
  }
}

// A synchronous partner given up is reported out to every other synchronous partner in step (a
// failed-write notice of no range) before this node counts it out itself: a write this node
// takes from then on must be kept for the partner at the others too, since it may come back by
// their synchronisation. A partner out of step already is not told.
TEST_F(FailureResolutionTest, APartnerGivenUpIsReportedOutToThePartnersInStepBeforeItIsDropped) {
  device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
  CHAPartnerNode* failed = Unreachable(0, SYNCH_MIRROR, ClosedPort());
  ScriptedPartner& in_step = StartPartner();
  Link(2, SYNCH_MIRROR, in_step);
  ScriptedPartner& behind = StartPartner();
  Link(3, SYNCH_MIRROR, behind)->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  for (ScriptedPartner* relay : {&in_step, &behind}) {
    relay->lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(0, 0, 0, 0, 0));
  }
  in_step.lun().HoldControl(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY);
  std::thread resolving([&] { Resolve(failed); });
  ASSERT_TRUE(Eventually([&] { return in_step.lun().Held() == 1; }));
  EXPECT_EQ(failed->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED)
      << "dropped before the partner in step was told";
  in_step.lun().ReleaseHeld();
  resolving.join();
  EXPECT_EQ(failed->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_TRUE(device_->get_is_node_active());
  std::vector<std::vector<uint8_t>> notices;
  for (const ArrivedCommand& arrived : in_step.lun().Arrived()) {
    if (arrived.cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND &&
        arrived.cdb[1] == COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY) {
      notices.push_back(arrived.data);
    }
  }
  EXPECT_EQ(notices, (std::vector<std::vector<uint8_t>>{EncodeFailedWriteRecord(kGone, 0, 0)}));
  EXPECT_EQ(behind.lun().ControlCount(COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY), 0u);
}

// A partner's notice that another partner missed a write (or was given up) counts that one out
// here, and this node, which sends it no write from then on, tells it to leave: the node that
// gave it up may never (out of the mirror itself, or behind a cut link), and it served on as in
// step while this node's writes no longer reached it. The notice is answered without waiting
// for that request; a notice about a partner already out asks nothing more.
TEST_F(FailureResolutionTest, APartnerCountedOutOnAPartnersNoticeIsAskedToLeave) {
  HeldStorage service;
  // The routine goes to a thread of the module's service.
  ASSERT_TRUE(InitializeModuleOn(service));
  ScriptedPartner& named = StartPartner();
  CHAPartnerNode* counted_out = Link(2, SYNCH_MIRROR, named);
  named.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(1, 1, 1));
  named.lun().HoldControl(COMMAND_HA_HB_PING_SHUTDOWN);
  for (int notice_number = 0; notice_number < 2; ++notice_number) {
    EXPECT_EQ(NoticeOfAWriteThePartnerMissed(), 0u);
    EXPECT_EQ(counted_out->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  }
  ASSERT_TRUE(Eventually([&] { return named.lun().Held() == 1; }))
      << "the partner counted out was not asked to leave";
  named.lun().ReleaseHeld();
  device_.reset();  // waits for the requests handed over
  EXPECT_EQ(ShutdownReasons(named), (std::vector<uint8_t>{6}));
  CHADevice::DeinitializeModule();
}

// A partner counted out here that answers its ping as serving nothing but in step (it passed
// over the notice of its removal, and waits for partners that count it out) would never ask for
// a copy, and nobody would copy to it: it is asked to leave as one that serves is. One out of
// step or being synchronized is not: a request to stop would end the run that brings it back.
TEST_F(FailureResolutionTest, ACountedOutPartnerHoldingItselfInStepIsAskedToLeaveThoughNotServing) {
  HeldStorage service;
  ASSERT_TRUE(InitializeModuleOn(service));
  struct Case {
    const char* what;
    uint32_t status;
    std::vector<uint8_t> reasons;
  };
  const Case cases[] = {
      {"in step", HA_SYNC_STATUS_SYNCHRONIZED, {6}},
      {"out of step", HA_SYNC_STATUS_NOT_SYNCHRONIZED, {}},
      {"being synchronized", HA_SYNC_STATUS_SYNCHRONIZING, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_ = std::make_unique<DispatchDevice>();
    device_->set_is_node_active(true);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
    ScriptedPartner& named = StartPartner();
    CHAPartnerNode* counted_out = Link(2, SYNCH_MIRROR, named);
    named.lun().AnswerControl(COMMAND_HA_HB_PING, AnswerWords({1, 0, c.status, 1, 1, 0, 0}, 28));
    // Another partner's notice that it missed a write counts it out here and has it asked.
    EXPECT_EQ(NoticeOfAWriteThePartnerMissed(), 0u);
    EXPECT_EQ(counted_out->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    ASSERT_TRUE(Eventually([&] { return named.lun().ControlCount(COMMAND_HA_HB_PING) == 1; }))
        << "the partner was not asked how it stands";
    device_.reset();  // waits for the request handed over, which decided after the ping
    EXPECT_EQ(ShutdownReasons(named), c.reasons);
  }
  CHADevice::DeinitializeModule();
}

// A partner counted out on another partner's notice may serve on, sure of its own place: it may
// have given this node up meanwhile by a decision of its own (the link between the two cut, the
// notice's sender out of the mirror). Until the two are decided this node serves no client, and
// a write that missed the partner is not taken; it stays once the partner left, and leaves
// itself when the partner refuses (it counts this node out too and serves on) or when no path
// reaches a partner of the better priority. Both serving, each acknowledged writes the other
// lacked, and the one that left had its own overwritten by the other's copy.
TEST_F(FailureResolutionTest, ANodeThatCountsAPartnerOutOnANoticeServesOnlyOnceTheTwoAreDecided) {
  HeldStorage service;
  ASSERT_TRUE(InitializeModuleOn(service));
  constexpr uint32_t kNoRelay = 99;
  struct Case {
    const char* what;
    uint32_t own_priority, partner_priority;
    bool answers;           // the partner answers its ping as serving
    ScriptedAnswer leave;   // its answer to the request to leave
    uint32_t relay_priority;  // of a partner in step that answers not reached, kNoRelay for none
    bool stays;
  };
  const Case cases[] = {
      {"the partner leaves", 1, 0, true, Good(), kNoRelay, true},
      {"the partner refuses to leave", 0, 1, true, CheckCondition(5, 0x24, 0), kNoRelay, false},
      {"no path reaches the partner, which outranks", 1, 0, false, Good(), kNoRelay, false},
      {"no path reaches the partner, which is outranked", 0, 1, false, Good(), kNoRelay, true},
      // The partner was killed behind a cut link; the notice's sender outranks it.
      {"no path reaches the partner, which outranks, nor the relay in step that outranks it", 2, 1,
       false, Good(), 0, true},
      {"no path reaches the partner, which outranks, nor the relay it outranks", 2, 1, false,
       Good(), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
    device_->SetRole(c.own_priority, HA_FAILOVER_HEARTBEAT);
    ScriptedPartner& named = StartPartner();
    CHAPartnerNode* counted_out = Link(c.partner_priority, SYNCH_MIRROR, named, false, 2);
    if (c.relay_priority != kNoRelay) {
      ScriptedPartner& relay = StartPartner();
      Link(c.relay_priority, SYNCH_MIRROR, relay);
      relay.lun().AnswerControl(COMMAND_HA_HB_PING,
                                AnswerWords({0, 0, 0, 0, 0, 0, 1u << c.relay_priority}, 28));
    }
    if (c.answers) {
      named.lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(1, 1, 1));
      named.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, c.leave);
      named.lun().HoldControl(COMMAND_HA_HB_PING_SHUTDOWN);
    } else {
      named.lun().HoldControl(COMMAND_HA_HB_PING);
    }
    ASSERT_FALSE(device_->IsMirrorWordOverdue());
    EXPECT_EQ(NoticeOfAWriteThePartnerMissed(), 0u);
    EXPECT_EQ(counted_out->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    EXPECT_TRUE(device_->IsMirrorWordOverdue()) << "served before the two were decided";
    // A write that missed the partner meanwhile waits for the same decision.
    bool write_resolution_shut_down = false;
    std::thread resolving([&] { write_resolution_shut_down = Resolve(counted_out); });
    if (c.answers) {
      ASSERT_TRUE(Eventually([&] { return named.lun().Held() >= 1; }))
          << "the partner was not asked to leave";
      EXPECT_TRUE(device_->IsMirrorWordOverdue()) << "served while the request was out";
      named.lun().ReleaseHeld();
    }
    resolving.join();  // the pings of a partner that answers none run out meanwhile
    ASSERT_TRUE(Eventually([&] { return !counted_out->AwaitsLeave(); }));
    named.lun().ReleaseHeld();
    EXPECT_EQ(device_->get_is_node_active(), c.stays);
    EXPECT_EQ(write_resolution_shut_down, !c.stays);
    if (c.stays) {
      EXPECT_FALSE(device_->IsMirrorWordOverdue());
    }
    device_.reset();  // waits for the requests handed over
  }
  CHADevice::DeinitializeModule();
}

// The settle of an awaited leave holds this node's clients, so it has one budget in all (a send
// time-out and a half). A partner that answers nothing, relayed or not, took a send time-out
// for each path it was asked along, and the clients waited through all of them; once the
// budget has run out the node cannot tell that the partner does not serve on as in step, and
// leaves: staying, the two would each acknowledge writes the other lacks. This node outranks
// the partner, so the priorities alone would have kept it.
TEST_F(FailureResolutionTest, ASettleWhosePartnerAnswersNothingEndsWithinItsBudgetByLeaving) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  HeldStorage service;
  ASSERT_TRUE(InitializeModuleOn(service));
  device_ = std::make_unique<DispatchDevice>();
  device_->resolve_failures = true;
  device_->set_is_node_active(true);
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  device_->SetRole(0, HA_FAILOVER_HEARTBEAT);
  const uint64_t budget_ms = device_->GetIScsiCmdSendTimeout() * 1500ull;
  const uint64_t send_timeout_ms = device_->GetIScsiCmdSendTimeout() * 1000ull;
  ScriptedPartner& named = StartPartner();
  CHAPartnerNode* counted_out = Link(1, SYNCH_MIRROR, named);
  ScriptedPartner& relay = StartPartner();
  Link(2, SYNCH_MIRROR, relay);
  named.lun().HoldControl(COMMAND_HA_HB_PING);
  relay.lun().HoldControl(COMMAND_HA_HB_PING);

  EXPECT_EQ(NoticeOfAWriteThePartnerMissed(), 0u);
  ASSERT_TRUE(Eventually([&] { return named.lun().Held() == 1; })) << "the partner was not pinged";
  clock.Advance(send_timeout_ms);  // the direct ping's own time-out
  ASSERT_TRUE(Eventually([&] { return relay.lun().Held() == 1; })) << "the ping was not relayed";
  EXPECT_TRUE(counted_out->AwaitsLeave());
  clock.Advance(budget_ms - send_timeout_ms);
  // Out of the mirror by then: its clients are turned away from here on, while the notices of
  // its leave take their own time-outs at the silent partners.
  EXPECT_TRUE(Eventually([&] { return !device_->get_is_node_active(); }, std::chrono::seconds(20)))
      << "the settle outlasted its budget";
  EXPECT_TRUE(ShutdownReasons(named).empty());
  named.lun().ReleaseHeld();
  relay.lun().ReleaseHeld();
  clock.Advance(send_timeout_ms);
  EXPECT_TRUE(Eventually([&] { return !counted_out->AwaitsLeave(); }));
  EXPECT_FALSE(device_->get_is_node_active());
  device_.reset();  // waits for the request handed over; its links wait on this test's clock
  partners_.clear();
  CHADevice::DeinitializeModule();
}

// A node asked to leave by a partner it counts out itself, while it serves, stays and refuses:
// after a missed write both count the other out; after a failover decision the asker decided as
// a node in step though it was given up (it was frozen or cut off meanwhile). This node took
// writes the asker lacks, and its leave had them overwritten by the asker's copy. Asked by a
// partner it counts in step, for another reason, or while out of the mirror, it leaves.
TEST_F(FailureResolutionTest, ANodeThatServesAndCountsTheAskerOutRefusesToLeave) {
  constexpr uint8_t kMissedWrite = 6, kLostConnection = 1, kStorageTimeout = 2,
                    kSnapshotCreationFailed = 4;
  struct Case {
    const char* what;
    uint32_t asker_status;
    bool active;
    uint8_t reason;
    bool refused;
  };
  const Case cases[] = {
      {"serving, the asker counted out", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, kMissedWrite, true},
      {"serving, the asker counted out, a lost connection", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true,
       kLostConnection, true},
      {"serving, the asker counted out, a late storage", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true,
       kStorageTimeout, true},
      {"serving, the asker in step", HA_SYNC_STATUS_SYNCHRONIZED, true, kMissedWrite, false},
      {"serving, the asker in step, a lost connection", HA_SYNC_STATUS_SYNCHRONIZED, true,
       kLostConnection, false},
      {"serving, another reason", HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, kSnapshotCreationFailed,
       false},
      {"out of the mirror", HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, kLostConnection, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_ = std::make_unique<DispatchDevice>();
    device_->set_is_node_active(c.active);
    device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
    ScriptedPartner& asker = StartPartner();
    Link(1, SYNCH_MIRROR, asker)->SetSyncStatus(c.asker_status);
    SessionList sender(kPartnerTarget, "");
    Control leave(COMMAND_HA_HB_PING_SHUTDOWN, 3, 0, uint64_t{c.reason} << 8);
    leave.record.m_SessionInfo = &sender.bytes;
    const uint32_t answer = device_->RunPartnerReceiver(COMMAND_HA_HB_PING_SHUTDOWN, &leave.record);
    EXPECT_EQ(answer != 0, c.refused);
    // Refused with the sense that tells the asker it is the one counted out.
    if (c.refused) {
      EXPECT_EQ(leave.Sense().asc, kAscAskerCountedOut);
    }
    EXPECT_EQ(device_->get_is_node_active(), c.active && c.refused);
  }
}

// A responder that answers no ping while its portal still takes connections may run on behind a
// cut network, as sure that this node is gone: the priorities decide as between two answering
// nodes, so that a partition leaves one side writable. (A responder whose portals refuse
// connections is gone: the case above.) A relay in step of a better priority than the
// responder's that answered without reaching it either is on this node's side of the cut, and
// the responder, cut off from it too, stops before it: this node stays beside it. Any other
// relay leaves the priorities to decide.
TEST_F(FailureResolutionTest, HeartbeatWithNoAnswerFromAPartnerThatMayRunLetsThePriorityDecide) {
  constexpr uint32_t kNoRelay = 99;
  struct Case {
    const char* what;
    uint32_t own_priority, responder_priority;
    uint32_t relay_priority;  // of a relay that answers not reached, kNoRelay for none
    bool relay_in_step;
    bool shutdown;
    Events events;
  };
  const Case cases[] = {
      {"the silent responder outranks", 1, 0, kNoRelay, true, true, {791}},
      {"this node outranks the silent responder", 0, 1, kNoRelay, true, false, {}},
      {"a relay in step outranks the silent responder", 2, 1, 0, true, false, {}},
      {"the relay is outranked by the silent responder", 2, 1, 3, true, true, {791}},
      {"the relay that outranks the silent responder is out of step", 2, 1, 0, false, true, {791}},
  };
  for (const Case& c : cases) {
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(c.own_priority, HA_FAILOVER_HEARTBEAT);
    ScriptedPartner& responder = StartPartner();
    CHAPartnerNode* node = Link(c.responder_priority, SYNCH_MIRROR, responder, false, 2);
    responder.lun().HoldControl(COMMAND_HA_HB_PING);
    if (c.relay_priority != kNoRelay) {
      ScriptedPartner& relay = StartPartner();
      CHAPartnerNode* relay_node = Link(c.relay_priority, SYNCH_MIRROR, relay);
      if (!c.relay_in_step) relay_node->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
      // Not reached, with the relay's own bit, as a relay answers.
      relay.lun().AnswerControl(COMMAND_HA_HB_PING,
                                AnswerWords({0, 0, 0, 0, 0, 0, 1u << c.relay_priority}, 28));
    }
    EXPECT_EQ(Resolve(node), c.shutdown) << c.what;
    EXPECT_EQ(device_->get_is_node_active(), !c.shutdown) << c.what;
    EXPECT_EQ(ResolutionEvents(), c.events) << c.what;
    EXPECT_EQ(node->GetSyncStatus(),
              c.shutdown ? HA_SYNC_STATUS_SYNCHRONIZED : HA_SYNC_STATUS_NOT_SYNCHRONIZED)
        << c.what;
    if (c.relay_priority != kNoRelay) {
      EXPECT_EQ(partners_.back()->lun().ControlCount(COMMAND_HA_HB_PING), 1u) << c.what;
    }
    responder.lun().ReleaseHeld();
  }
}

// A ping this node relays for a partner's decision gives up on a silent responder within a
// quarter of this node's send time-out, however long the responder's own command time-out, and
// answers that it did not reach it: the asker waits half a time-out in all, and a relay that
// outlasted it had its abort unanswered and its links to the asker dropped.
TEST_F(FailureResolutionTest, ARelayedPingAnswersNotReachedBeforeTheAskersDecisionGivesUp) {
  device_->SetRole(2, HA_FAILOVER_HEARTBEAT);
  ScriptedPartner& responder = StartPartner();
  Link(1, SYNCH_MIRROR, responder, false, 600);
  responder.lun().HoldControl(COMMAND_HA_HB_PING);
  // Asked about the partner of priority 1 by the node of priority 0.
  Control ping(COMMAND_HA_HB_PING, 3, 28, (uint64_t{1} << 32) | (1u << 1) | (1u << 2));
  os::Event answered(os::EventReset::kManual, false);
  std::thread relaying([&] {
    device_->RunPartnerReceiver(COMMAND_HA_HB_PING, &ping.record);
    answered.Set();
  });
  const bool in_time = os::WaitForOne(answered, device_->GetIScsiCmdSendTimeout() * 500) == os::kWaitObject0;
  responder.lun().ReleaseHeld();
  relaying.join();
  EXPECT_TRUE(in_time) << "the relay outlasted the asker's decision";
  EXPECT_EQ(ping.data[0], 0u) << "not reached";
  EXPECT_EQ(ping.data[24], 1u << 2) << "the relay's own bit";
}

// With three partners the counts decide before the priorities. This node counts what the
// responder counts: its synchronous mirrors over synchronisation channels and its storage and
// heartbeat partners over heartbeat channels, so two nodes that see the same links agree.
TEST_F(FailureResolutionTest, HeartbeatWithThreePartnersComparesLikeCounts) {
  struct Case {
    const char* what;
    uint32_t responder_heartbeat_count;
    bool shutdown;
  };
  const Case cases[] = {
      {"this node reaches more partners by heartbeat", 2, false},
      {"the responder reaches more", 4, true},
  };
  for (const Case& c : cases) {
    device_ = std::make_unique<DispatchDevice>();
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
    ScriptedPartner& responder = StartPartner();
    CHAPartnerNode* node = Link(0, SYNCH_MIRROR, responder, true);
    ScriptedPartner& second = StartPartner();
    Link(2, SYNCH_MIRROR, second, true);
    ScriptedPartner& heartbeat = StartPartner();
    Link(3, HEARTBEAT_NODE, heartbeat, true);
    // Equal synchronisation counts (two mirrors each); three heartbeat links here.
    responder.lun().AnswerControl(COMMAND_HA_HB_PING,
                                  PingAnswer(1, 2, c.responder_heartbeat_count));
    EXPECT_EQ(Resolve(node), c.shutdown) << c.what;
    EXPECT_EQ(device_->get_is_node_active(), !c.shutdown) << c.what;
  }
}

TEST_F(FailureResolutionTest, HeartbeatAndWitnessNodesDecideNothingAndReplicasAlwaysStay) {
  for (uint32_t type : {HEARTBEAT_NODE, WITNESS_NODE, ASYNCH_REPLICA}) {
    device_ = std::make_unique<DispatchDevice>(type);
    device_->resolve_failures = true;
    device_->set_is_node_active(true);
    CHAPartnerNode* failed = Unreachable(1);
    EXPECT_FALSE(Resolve(failed)) << type;
    EXPECT_TRUE(device_->get_is_node_active()) << type;
    EXPECT_EQ(failed->GetSyncStatus(), type == ASYNCH_REPLICA ? HA_SYNC_STATUS_NOT_SYNCHRONIZED
                                                              : HA_SYNC_STATUS_SYNCHRONIZED)
        << type;
  }
  // A node that does not serve reports itself stopped and only refreshes the partner's state.
  device_ = std::make_unique<DispatchDevice>();
  device_->resolve_failures = true;
  ScriptedPartner& partner = StartPartner();
  CHAPartnerNode* node = Link(1, SYNCH_MIRROR, partner);
  partner.lun().AnswerControl(COMMAND_HA_HB_PING,
                              AnswerWords({1, 1, HA_SYNC_STATUS_SYNCHRONIZING, 1, 1, 0, 0}, 28));
  EXPECT_TRUE(Resolve(node));
  EXPECT_EQ(node->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZING);
  EXPECT_TRUE(ShutdownReasons(partner).empty());
}

TEST_F(FailureResolutionTest, PingsAreRelayedOnlyThroughPartnersThatMayRelay) {
  device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
  CHAPartnerNode* responder = Unreachable(2);
  PingReply reply;
  uint32_t output = 0;
  {
    // The responder alone: nobody to relay through.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    device_->SendHeartbeatPingCmdWithRetransmission(responder, &reply, 0xFFFFFFFFu, &output);
  }
  EXPECT_EQ(reply.responded, 0u);

  // A witness never relays and has no bit; a priority of 32 or more has none either; a relay
  // that reaches the responder ends the search with the responder's state.
  ScriptedPartner& witness = StartPartner();
  Link(3, WITNESS_NODE, witness);
  ScriptedPartner& beyond = StartPartner();
  Link(40, SYNCH_MIRROR, beyond);
  ScriptedPartner& relay = StartPartner();
  Link(5, HEARTBEAT_NODE, relay);
  for (ScriptedPartner* partner : {&witness, &beyond, &relay}) {
    partner->lun().AnswerControl(COMMAND_HA_HB_PING, PingAnswer(1, 2, 3));
  }
  EXPECT_EQ(device_->PartnerPriorityBitmap(SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE),
            (1u << 2) | (1u << 5));
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    device_->SendHeartbeatPingCmdWithRetransmission(responder, &reply, 0xFFFFFFFFu, &output);
  }
  EXPECT_EQ(reply.responded, 1u);
  EXPECT_EQ(reply.sync_partners, 2u);
  EXPECT_EQ(reply.all_partners, 3u);
  EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_HB_PING), 0u);
  EXPECT_EQ(beyond.lun().ControlCount(COMMAND_HA_HB_PING), 0u);
  ASSERT_EQ(relay.lun().ControlCount(COMMAND_HA_HB_PING), 1u);
  // The relay was asked about the responder (its priority) with this node's bit taken out. The
  // link's own control commands (its probes) may arrive after the ping: it is found by its code.
  const std::vector<ArrivedCommand> arrived = relay.lun().Arrived();
  const auto ping = std::find_if(arrived.rbegin(), arrived.rend(), [](const ArrivedCommand& command) {
    const auto control = DecodePartnerControlCdb(command.cdb.data());
    return control && control->code == COMMAND_HA_HB_PING;
  });
  ASSERT_NE(ping, arrived.rend());
  const uint64_t parameter = DecodePartnerControlCdb(ping->cdb.data())->parameter;
  EXPECT_EQ(static_cast<uint32_t>(parameter), 0xFFFFFFFFu & ~(1u << 1));
  EXPECT_EQ(static_cast<uint32_t>(parameter >> 32), 2u);
}

TEST_F(FailureResolutionTest, PartnersAreFoundByNameAndAskedWhetherTheyStartASynchronisation) {
  ScriptedPartner& partner = StartPartner();
  Link(1, SYNCH_MIRROR, partner);
  std::string login, password;
  EXPECT_EQ(device_->SendOneTimeAuthRequestToPartner(kGone, &login, &password), 1168u);
  EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_ONE_TIME_AUTH_REQUEST), 0u);

  EXPECT_FALSE(device_->IsInitSyncStartInProgress());  // its node information reads zeros
  partner.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, AnswerWords({1, 0, 0, 1}, 1647));
  EXPECT_TRUE(device_->IsInitSyncStartInProgress());
}

}  // namespace
}  // namespace duplane::testing
