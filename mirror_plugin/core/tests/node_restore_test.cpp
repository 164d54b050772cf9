// The node's shutdown and restore, the restore of a partner and the failover type told to the
// partners, against scripted partners over real logins on loopback: what each partner is sent,
// what the node becomes, and how refusals leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/clock.h"

namespace duplane::testing {
namespace {

constexpr char kUnreachableTarget[] = "iqn.2026-12.local.lumivane:gone";

// A ping answer of version 3: the responder's state as it reports it.
ScriptedAnswer ActivityPing(uint32_t active) {
  return AnswerWords({1, active, HA_SYNC_STATUS_SYNCHRONIZED, 1, 1, 0, 0}, 28);
}

// The parameters of the control commands of `code` that reached `partner`, in order.
std::vector<uint64_t> Parameters(ScriptedPartner& partner, uint8_t code) {
  std::vector<uint64_t> parameters;
  for (const ArrivedCommand& arrived : partner.lun().Arrived()) {
    if (arrived.cdb[0] == SCSIOP_LV_HA_CONTROL_COMMAND && arrived.cdb[1] == code) {
      parameters.push_back(DecodePartnerControlCdb(arrived.cdb.data())->parameter);
    }
  }
  return parameters;
}

// The synchronizer as its partners see it: its reservations, in which a client session of its
// own target is registered, and the distributed section commands and reservation changes it
// sends this node, under its name.
class ForwardingPartner {
 public:
  static constexpr uint32_t kClientSession = 11;
  static constexpr char kClientPort[] = "iqn.2026-12.local.lumivane:client,i,0x23d000000001";

  ForwardingPartner() {
    reservations_.registerSession(kPartnerTarget, kClientSession, kClientPort, false);
    // The client has taken its session's first attention, as its node answers it before any
    // change goes on to the partners.
    ssc::LUMIVANE_SCSI_COMMAND test_unit_ready = Command({0x00, 0, 0, 0, 0, 0});
    reservations_.processRequest(kPartnerTarget, kClientSession, &test_unit_ready);
  }
  // The answer to this node's import: the reservations as they stand now.
  ScriptedAnswer State() {
    ScriptedAnswer answer = Good();
    answer.data.resize(4096);
    uint32_t length = static_cast<uint32_t>(answer.data.size());
    EXPECT_TRUE(reservations_.exportState_CMD_V1(answer.data.data(), &length));
    answer.data.resize(length);
    answer.short_read = true;
    return answer;
  }
  // The partner's ENTER or LEAVE of `device`'s reservation section: the device's answer (1
  // accepted, 2 refused, 3 busy).
  uint32_t Section(CHADevice& device, uint32_t operation) {
    const uint64_t parameter =
        uint64_t{kSectionReservation} | uint64_t{operation} << 16 | uint64_t{kEntry} << 32;
    return Send(device, COMMAND_HA_DIST_CRIT_SECTION_CMD, 2, std::vector<uint8_t>(4), parameter);
  }
  // RESERVE(6) from the client session: applied here, and forwarded to `device` as the
  // partner does while it holds the reservation section.
  void Reserve(CHADevice& device) {
    ssc::LUMIVANE_SCSI_COMMAND reserve = Command({0x16, 0, 0, 0, 0, 0});
    std::vector<uint8_t> record;
    ASSERT_EQ(CreateReservationRequestDataBuffer_CMD_V1(kPartnerTarget, kClientSession, kClientPort,
                                                        &reserve, &record),
              0u);
    Send(device, COMMAND_HA_RESERVATION_REQUEST, 1, record, 0);
    reservations_.processRequest(kPartnerTarget, kClientSession, &reserve);
  }
  bool Reserved() { return reservations_.state().m_isReserved; }

 private:
  static constexpr uint16_t kEntry = 0x51;

  // A client command of `cdb` without data, with room for its sense.
  ssc::LUMIVANE_SCSI_COMMAND Command(std::initializer_list<uint8_t> cdb) {
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_Length = ssc::kScsiCommandLength;
    command.CdbLength = static_cast<uint8_t>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), command.m_Cdb);
    command.m_SenseInfoBuffer = sense_;
    command.m_SenseInfoBufferLength = sizeof sense_;
    return command;
  }

  // The first word of what the device answered.
  uint32_t Send(CHADevice& device, uint8_t code, uint16_t version, const std::vector<uint8_t>& data,
                uint64_t parameter) {
    SessionList session(kPartnerTarget, "");
    Control command(code, version, static_cast<uint32_t>(data.size()), parameter);
    std::copy(data.begin(), data.end(), command.data.begin());
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood) << int(code);
    return static_cast<uint32_t>(LittleEndian(command.data.data(), 4));
  }

  ResLunReservationEx reservations_{kPartnerTarget};
  uint8_t sense_[18] = {};
};

class NodeRestoreTest : public ::testing::Test {
 protected:
  ~NodeRestoreTest() override {
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_.reset();  // its links go before the partners they reach
  }
  ScriptedPartner& StartPartner() {
    partners_.push_back(std::make_unique<ScriptedPartner>());
    ScriptedPartner& partner = *partners_.back();
    partner.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(partner.Start(&error)) << error;
    return partner;
  }
  // A synchronous partner of priority `id` on `partner`, synchronized once linked.
  CHAPartnerNode* Link(uint32_t id, ScriptedPartner& partner, uint32_t type = SYNCH_MIRROR,
                       bool heartbeat = false) {
    CHAPartnerNode* node = device_->AddPartnerNode(id + 1, type, kPartnerTarget, partner.port(),
                                                   heartbeat ? partner.port() : 0, 15, id);
    EXPECT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    if (heartbeat) {
      EXPECT_TRUE(
          Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT); }));
    }
    EXPECT_TRUE(Eventually([&] { return node->GetSyncStatusIsActual(); }));
    node->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    // In step both ways: asked by a restore, the partner counts this node synchronized, and
    // itself too.
    partner.lun().AnswerControl(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                                AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20));
    partner.lun().AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                                AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20));
    return node;
  }
  // The synchronizer of priority 2 (this node is 1), with whom the device shares its sections;
  // the partner's copies take every entry.
  CHAPartnerNode* LinkSharingSections(ScriptedPartner& partner) {
    CHAPartnerNode* node = Link(2, partner);
    partner.lun().AnswerControl(COMMAND_HA_DIST_CRIT_SECTION_CMD,
                                AnswerWords({kDistributedAccepted}));
    EXPECT_TRUE(device_->ShareLocksWithPartners());
    return node;
  }
  CHAPartnerNode* Unreachable(uint32_t id) {
    return device_->AddPartnerNode(id + 1, SYNCH_MIRROR, kUnreachableTarget, 0, 0, 15, id);
  }
  uint32_t Restore(CHAPartnerNode* synchronizer) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    return device_->RestoreCurrentNode(synchronizer);
  }

  std::vector<std::unique_ptr<ScriptedPartner>> partners_;
  std::unique_ptr<DispatchDevice> device_ = std::make_unique<DispatchDevice>();
};

TEST_F(NodeRestoreTest, ShutdownTellsEveryPartnerButTheExcludedOneAndWitnesses) {
  ScriptedPartner& first = StartPartner();
  ScriptedPartner& second = StartPartner();
  ScriptedPartner& witness = StartPartner();
  Link(1, first);
  CHAPartnerNode* excluded = Link(2, second);
  Link(3, witness, WITNESS_NODE);
  device_->set_is_node_active(true);
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);

  device_->ShutdownCurrentNode(false, true, excluded, false);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(first.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 1u);
  EXPECT_EQ(second.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 0u);
  EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 0u);

  // Without the notice flag nobody is told; a shut node shuts down again harmlessly.
  device_->ShutdownCurrentNode(false, false, nullptr, false);
  EXPECT_EQ(first.lun().ControlCount(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY), 1u);
  EXPECT_FALSE(device_->get_is_node_active());
}

TEST_F(NodeRestoreTest, RestoreFromTheSynchronizerImportsItsStateAndTellsThePartners) {
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* node = Link(1, synchronizer);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
  EXPECT_EQ(Restore(node), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_TRUE(device_->get_is_node_was_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_RESERVATION_REQUEST), 1u);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_VAAI_CAW_REQUEST), 1u);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 1u);
  EXPECT_TRUE(device_->failures().empty());
}

// A synchronizer that left the mirror while its copy to this node went on (its own restore
// failed, the node serving out of its reach) may still end that copy, and count this node
// synchronized: its data is no longer the mirror's, and this node must not serve it.
TEST_F(NodeRestoreTest, ASynchronizerThatIsNotInStepItselfRefusesTheRestore) {
  struct Row {
    const char* what;
    ScriptedAnswer own;
  };
  const Row rows[] = {
      {"left the mirror", AnswerWords({HA_SYNC_STATUS_NOT_SYNCHRONIZED, 0, 0, 0, 0}, 20)},
      {"being synchronized", AnswerWords({HA_SYNC_STATUS_SYNCHRONIZING, 40, 1, 0, 0}, 20)},
      {"no answer", CheckCondition(0x05, 0x24, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedPartner& synchronizer = StartPartner();
    CHAPartnerNode* node = Link(1, synchronizer);
    synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
    synchronizer.lun().AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                                     row.own);
    EXPECT_EQ(Restore(node), 1627u);
    EXPECT_FALSE(device_->get_is_node_active());
    EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 0u);
    // Asked of the synchronizer in step, the same restore goes on.
    synchronizer.lun().AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                                     AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 0, 0, 0}, 20));
    EXPECT_EQ(Restore(node), 0u);
    EXPECT_TRUE(device_->get_is_node_active());
    device_.reset();  // its links go before the partners they reach
    partners_.clear();
    device_ = std::make_unique<DispatchDevice>();
  }
}

// A reservation change the synchronizer takes while this node restores, after its import and
// before it serves, reaches this node as one that is not active yet and drops it: the node
// would serve from the state it imported, without a change the partner told its client GOOD.
// The partner follows its protocol: it forwards only once it holds the reservation section
// here, and otherwise tries again.
TEST_F(NodeRestoreTest, AReservationChangeForwardedWhileTheNodeRestoresIsNotLost) {
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* node = LinkSharingSections(synchronizer);
  ASSERT_FALSE(HasFailure());
  ForwardingPartner partner;
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, partner.State());
  // The block locks come after the reservations: the restore waits there, between the two.
  synchronizer.lun().HoldControl(COMMAND_HA_IMPORT_VAAI_CAW_REQUEST);
  std::future<uint32_t> restored = std::async(std::launch::async, [&] { return Restore(node); });
  ASSERT_TRUE(Eventually([&] { return synchronizer.lun().Held() == 1; }));
  ASSERT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_RESERVATION_REQUEST), 1u);
  ASSERT_FALSE(device_->get_is_node_active());

  const bool forwarded_meanwhile =
      partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_ENTER) == kDistributedAccepted;
  if (forwarded_meanwhile) {
    partner.Reserve(*device_);
    EXPECT_EQ(partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_LEAVE), kDistributedAccepted);
  }
  synchronizer.lun().ReleaseHeld();
  ASSERT_EQ(restored.get(), 0u);
  ASSERT_TRUE(device_->get_is_node_active());
  if (!forwarded_meanwhile) {
    ASSERT_EQ(partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_ENTER), kDistributedAccepted)
        << "the restore kept the reservation section";
    partner.Reserve(*device_);
    EXPECT_EQ(partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_LEAVE), kDistributedAccepted);
  }
  ASSERT_TRUE(partner.Reserved());
  EXPECT_TRUE(device_->reservations().m_isReserved) << "the partner's change was lost here";
}

// The partner may hold the reservation section here when the restore begins, and forward its
// change meanwhile: the restore waits for the section while the change is answered, and
// imports the state with the change once the partner has left.
TEST_F(NodeRestoreTest, ARestoreWaitsForAPartnerThatHoldsTheReservationSectionAndForwards) {
  CaptureLogger logger;
  ScopedServiceLogger use_logger(&logger);
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* node = LinkSharingSections(synchronizer);
  ASSERT_FALSE(HasFailure());
  ForwardingPartner partner;
  ASSERT_EQ(partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_ENTER), kDistributedAccepted);
  std::future<uint32_t> restored = std::async(std::launch::async, [&] { return Restore(node); });
  ASSERT_TRUE(Eventually([&] {
    for (const std::string& line : logger.lines()) {
      if (line.find("(CSid = 0xCCC1) section is locked by dist sharer") != std::string::npos) {
        return true;
      }
    }
    return false;
  }));
  partner.Reserve(*device_);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, partner.State());
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_RESERVATION_REQUEST), 0u);
  EXPECT_EQ(partner.Section(*device_, DIST_CRIT_SECTION_COMMAND_ID_LEAVE), kDistributedAccepted);
  ASSERT_EQ(restored.get(), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_TRUE(device_->reservations().m_isReserved);
}

TEST_F(NodeRestoreTest, AReservationImportAnsweredWithAnErrorRefusesTheRestore) {
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* node = Link(1, synchronizer);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST,
                                   CheckCondition(0x05, 0x24, 0));
  EXPECT_EQ(Restore(node), 1627u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(device_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_VAAI_CAW_REQUEST), 0u);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 0u);
}

TEST_F(NodeRestoreTest, APartnerWithoutBlockLocksIsNotAskedForThemAndTheRestoreGoesOn) {
  ScriptedPartner& synchronizer = StartPartner();
  synchronizer.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
                                   AnswerWords({0x62, 0, 0}));
  CHAPartnerNode* node = Link(1, synchronizer);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
  ASSERT_EQ(node->GetPartnerNodeVersion(), 0x62u);
  EXPECT_EQ(device_->ImportVaaiCAW(node), 1630u);
  EXPECT_EQ(Restore(node), 0u);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_VAAI_CAW_REQUEST), 0u);
  EXPECT_EQ(synchronizer.lun().ControlCount(COMMAND_HA_IMPORT_RESERVATION_REQUEST), 1u);
  EXPECT_TRUE(device_->get_is_node_active());
}

TEST_F(NodeRestoreTest, AFailedRestoreNoticeLeavesTheNodeActiveAndResolvesThatPartner) {
  ScriptedPartner& reached = StartPartner();
  Link(1, reached);
  Unreachable(2);
  EXPECT_EQ(Restore(nullptr), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
  EXPECT_EQ(device_->failures(), std::vector<uint32_t>{2});
  EXPECT_EQ(reached.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 1u);
}

// A failed restore notice is decided about once the restore has left its locks: a decision
// running meanwhile on another thread holds the failover lock and, in its shutdown, waits for the
// lock the restore holds; deciding inside the restore made the two wait on each other for good.
TEST_F(NodeRestoreTest, AFailedRestoreNoticeIsDecidedAboutOnlyOnceTheRestoreLeftItsLocks) {
  CaptureLogger logger;
  ScopedServiceLogger use_logger(&logger);
  ScriptedPartner& partner = StartPartner();
  CHAPartnerNode* node = Link(1, partner);
  partner.lun().AnswerControl(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, CheckCondition(0x05, 0x24, 0));
  partner.lun().HoldControl(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY);
  device_->resolve_failures = true;
  std::future<uint32_t> restored = std::async(std::launch::async, [&] { return Restore(nullptr); });
  ASSERT_TRUE(Eventually([&] { return partner.lun().Held() == 1; }));
  // The device begins closing: the decision below shuts this node down, holding the failover lock.
  device_->SetPreCloseDeviceFlag();
  std::future<void> decided =
      std::async(std::launch::async, [&] { device_->SolvePartnerCmdSendFailure(node, nullptr); });
  ASSERT_TRUE(Eventually([&] {
    for (const std::string& line : logger.lines()) {
      if (line.find("CHADevice::ShutdownCurrentNode: Params") != std::string::npos) return true;
    }
    return false;
  }));
  partner.lun().ReleaseHeld();
  const auto limit = std::chrono::seconds(60);
  if (restored.wait_for(limit) != std::future_status::ready || decided.wait_for(limit) != std::future_status::ready) {
    // Nothing can end the two threads now, and the futures would wait for them at the scope's end.
    ADD_FAILURE() << "the restore and the decision wait on each other";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  EXPECT_EQ(restored.get(), 0u);
  EXPECT_FALSE(device_->get_is_node_active()) << "the closing device's decisions shut it down";
  EXPECT_EQ(device_->failures(), (std::vector<uint32_t>{1, 1}));
}

// A partner that did not hear that the synchronisation ended sends its writes to the
// synchronizer alone, which passes them on until this node's notice to it: so the synchronizer
// is told last, after every other partner took the notice, or, when one did not, once that one
// is decided about; and not at all when the decision took this node out of the mirror.
TEST_F(NodeRestoreTest, TheSynchronizerHearsOfTheRestoreLastOnceTheOthersTookItOrWereDecidedAbout) {
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* from = Link(1, synchronizer);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
  ScriptedPartner& other = StartPartner();
  Link(2, other);
  const auto told = [&] { return synchronizer.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY); };

  other.lun().HoldControl(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY);
  std::future<uint32_t> restored = std::async(std::launch::async, [&] { return Restore(from); });
  ASSERT_TRUE(Eventually([&] { return other.lun().Held() == 1; }));
  EXPECT_EQ(told(), 0u) << "the synchronizer heard before another partner took the notice";
  other.lun().ReleaseHeld();
  EXPECT_EQ(restored.get(), 0u);
  EXPECT_EQ(told(), 1u);
  EXPECT_TRUE(device_->failures().empty());

  struct Row {
    const char* what;
    bool decision_shuts_down;
    size_t synchronizer_told;
  };
  other.lun().AnswerControl(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY, CheckCondition(0x05, 0x24, 0));
  for (const Row& row : {Row{"the other counted out", false, 1}, Row{"this node out", true, 0}}) {
    SCOPED_TRACE(row.what);
    device_->ShutdownCurrentNode(false, false, nullptr, false);
    const size_t before = told();
    size_t told_at_decision = 0;
    device_->deciding = [&](CHAPartnerNode*) {
      told_at_decision = told() - before;
      if (row.decision_shuts_down) device_->ShutdownCurrentNode(false, false, nullptr, false);
    };
    const size_t failures = device_->failures().size();
    EXPECT_EQ(Restore(from), 0u);
    EXPECT_EQ(device_->failures().size(), failures + 1);
    EXPECT_EQ(device_->failures().back(), 2u);
    EXPECT_EQ(told_at_decision, 0u) << "the synchronizer heard before the other was decided about";
    EXPECT_EQ(told() - before, row.synchronizer_told);
    EXPECT_EQ(device_->get_is_node_active(), !row.decision_shuts_down);
  }
  device_->deciding = nullptr;
}

TEST_F(NodeRestoreTest, AnUnreachablePartnerStillActiveRefusesTheRestore) {
  ScriptedPartner& relay = StartPartner();
  Link(3, relay);  // this node is priority 1
  Unreachable(2);
  // Asked through the relay, the unreachable partner reports itself active.
  relay.lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(1));
  EXPECT_EQ(Restore(nullptr), 1627u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(relay.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), 0u);
  // Inactive, it does not stop the restore.
  relay.lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(0));
  EXPECT_EQ(Restore(nullptr), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
}

// A partner whose synchronisation link reaches it while its answer back is still to come (its
// own link to this node still logging in, as right after a node's creation) is waited for, for
// the login pause and two probes at most, before the restore takes it for one it cannot reach:
// a link that comes up meanwhile lets the restore go on; one that does not, or a partner out of
// reach altogether (not waited for), fails it when the partner reports itself active.
TEST_F(NodeRestoreTest, APartnerWhoseLinkIsBeingLoggedInIsWaitedForAWhile) {
  enum class Partner2 { kComesUp, kStaysHalfLinked, kOutOfReach };
  struct Case {
    const char* name;
    Partner2 partner2;
    uint32_t restored;
    uint64_t least_waited_ms;
    uint64_t most_waited_ms;
  };
  const uint32_t grace_ms = CurrentLinkPacing().login_retry_ms + 2 * kProbeMilliseconds;
  const Case cases[] = {
      {"link comes up within the grace", Partner2::kComesUp, 0, kProbeMilliseconds, grace_ms - 1},
      {"link stays half up", Partner2::kStaysHalfLinked, 1627, grace_ms, grace_ms + kProbeMilliseconds},
      {"partner out of reach", Partner2::kOutOfReach, 1627, 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    for (auto& partner : partners_) partner->lun().ReleaseHeld();
    device_ = std::make_unique<DispatchDevice>();
    partners_.clear();
    CaptureLogger logger;
    ScopedServiceLogger use_logger(&logger);
    ScriptedPartner& relay = StartPartner();
    Link(3, relay);  // this node is priority 1
    // Asked directly or through the relay, partner 2 reports itself active.
    relay.lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(1));
    // The links' probes and the restore's waits run on the test's clock from here: partner 2's
    // link probes again only as the clock moves.
    os::ManualClock clock;
    os::ScopedClockOverride use_clock(clock);
    ScriptedPartner* half_linked = nullptr;
    if (row.partner2 == Partner2::kOutOfReach) {
      Unreachable(2);
    } else {
      half_linked = &StartPartner();
      half_linked->lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({0}));
      half_linked->lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(1));
      CHAPartnerNode* node =
          device_->AddPartnerNode(3, SYNCH_MIRROR, kPartnerTarget, half_linked->port(), 0, 15, 2);
      ASSERT_TRUE(Eventually([&] { return node->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false); }));
    }
    std::future<uint32_t> restored = std::async(std::launch::async, [&] { return Restore(nullptr); });
    const auto waits = [&] {
      for (const std::string& line : logger.lines()) {
        if (line.find("is being logged in: the restore waits") != std::string::npos) return true;
      }
      return false;
    };
    const auto ended = [&] { return restored.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(Eventually([&] { return waits() || ended(); }));
    if (row.partner2 == Partner2::kComesUp) {
      half_linked->lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({1}));
    }
    // A second of the clock whenever the restore has not ended within 100 ms of real time.
    uint64_t waited_ms = 0;
    auto next = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] {
      if (ended()) return true;
      if (std::chrono::steady_clock::now() >= next) {
        clock.Advance(kProbeMilliseconds);
        waited_ms += kProbeMilliseconds;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      }
      return false;
    }));
    EXPECT_EQ(restored.get(), row.restored);
    EXPECT_EQ(device_->get_is_node_active(), row.restored == 0);
    EXPECT_GE(waited_ms, row.least_waited_ms);
    EXPECT_LE(waited_ms, row.most_waited_ms);
    EXPECT_EQ(relay.lun().ControlCount(COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY), row.restored == 0 ? 1u : 0u);
  }
}

// A partner counted out here that serves as in step (given up by this node while it stayed in
// step with the synchroniser) is asked to leave before this node takes a write, or it would
// miss every write of this node for good; one that is out itself is left alone, and one that
// cannot be asked keeps this node out. A restore on the node's own data asks nobody.
TEST_F(NodeRestoreTest, APartnerCountedOutThatServesAsInStepLeavesBeforeTheRestore) {
  ScriptedPartner& synchronizer = StartPartner();
  CHAPartnerNode* from = Link(1, synchronizer);
  synchronizer.lun().AnswerControl(COMMAND_HA_IMPORT_RESERVATION_REQUEST, ReservationState());
  ScriptedPartner& counted_out = StartPartner();
  Link(2, counted_out)->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  const auto asked = [&] {
    return counted_out.lun().ControlCount(COMMAND_HA_HB_PING_SHUTDOWN);
  };

  counted_out.lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(0));
  EXPECT_EQ(Restore(from), 0u);
  EXPECT_EQ(asked(), 0u) << "a partner out itself was asked to leave";
  device_->ShutdownCurrentNode(false, false, nullptr, false);

  counted_out.lun().AnswerControl(COMMAND_HA_HB_PING, ActivityPing(1));
  EXPECT_EQ(Restore(nullptr), 0u);
  EXPECT_EQ(asked(), 0u) << "a restore on the node's own data asked a partner to leave";
  device_->ShutdownCurrentNode(false, false, nullptr, false);

  counted_out.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, CheckCondition(0x05, 0x24, 0));
  EXPECT_EQ(Restore(from), 1627u);
  EXPECT_FALSE(device_->get_is_node_active());
  EXPECT_EQ(asked(), 1u);

  counted_out.lun().AnswerControl(COMMAND_HA_HB_PING_SHUTDOWN, AnswerWords({}));
  EXPECT_EQ(Restore(from), 0u);
  EXPECT_TRUE(device_->get_is_node_active());
  // Asked before this node told the partners it is back, so before it took a write.
  std::vector<uint8_t> codes;
  for (const ArrivedCommand& arrived : counted_out.lun().Arrived()) {
    if (arrived.cdb[0] != SCSIOP_LV_HA_CONTROL_COMMAND) continue;
    if (arrived.cdb[1] == COMMAND_HA_HB_PING_SHUTDOWN ||
        arrived.cdb[1] == COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY) {
      codes.push_back(arrived.cdb[1]);
    }
  }
  EXPECT_EQ(codes, (std::vector<uint8_t>{COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY,
                                         COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY,
                                         COMMAND_HA_HB_PING_SHUTDOWN, COMMAND_HA_HB_PING_SHUTDOWN,
                                         COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY}));
}

TEST_F(NodeRestoreTest, RestoreRefusalsByNodeType) {
  struct Case {
    uint32_t type;
    uint32_t result;
  };
  for (const Case& c : {Case{HEARTBEAT_NODE, 50}, Case{WITNESS_NODE, 50}, Case{0x10, 1605}}) {
    DispatchDevice device(c.type);
    EXPECT_EQ(device.RestoreCurrentNode(nullptr), c.result) << c.type;
    EXPECT_FALSE(device.get_is_node_active());
  }
}

TEST_F(NodeRestoreTest, RestorePartnerNodeFindsThePartnerByItsTargetName) {
  ScriptedPartner& partner = StartPartner();
  Link(1, partner);
  Unreachable(2);
  EXPECT_EQ(device_->RestorePartnerNode(""), 87u);
  EXPECT_EQ(device_->RestorePartnerNode("iqn.2026-12.local.lumivane:unknown"), 1168u);
  EXPECT_EQ(device_->RestorePartnerNode(kUnreachableTarget), 1229u);
  EXPECT_EQ(device_->RestorePartnerNode(kPartnerTarget), 0u);
  EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_PARTNER_RESTORE), 1u);
}

TEST_F(NodeRestoreTest, AFailoverTypeThatAPartnerRefusesIsTakenBackFromThePartnersTold) {
  ScriptedPartner& first = StartPartner();
  ScriptedPartner& second = StartPartner();
  Link(1, first);
  Link(2, second);
  EXPECT_EQ(device_->SetFailoverConfigType(2), 1630u);
  EXPECT_TRUE(Parameters(first, COMMAND_HA_SET_FAILOVER_CONF_TYPE).empty());

  second.lun().AnswerControl(COMMAND_HA_SET_FAILOVER_CONF_TYPE, CheckCondition(0x05, 0x24, 0));
  EXPECT_EQ(device_->SetFailoverConfigType(HA_FAILOVER_NODE_MAJORITY), 1627u);
  EXPECT_EQ(Parameters(first, COMMAND_HA_SET_FAILOVER_CONF_TYPE),
            (std::vector<uint64_t>{HA_FAILOVER_NODE_MAJORITY, HA_FAILOVER_HEARTBEAT}));

  second.lun().AnswerControl(COMMAND_HA_SET_FAILOVER_CONF_TYPE, Good());
  EXPECT_EQ(device_->SetFailoverConfigType(HA_FAILOVER_NODE_MAJORITY), 0u);
  EXPECT_EQ(Parameters(second, COMMAND_HA_SET_FAILOVER_CONF_TYPE).back(),
            uint64_t{HA_FAILOVER_NODE_MAJORITY});
}

TEST(AsyncTaskIdTest, TaskIdsCarryThePriorityAboveACounter) {
  DispatchDevice first;
  DispatchDevice second;
  first.SetRole(1, HA_FAILOVER_HEARTBEAT);
  second.SetRole(2, HA_FAILOVER_HEARTBEAT);
  const uint64_t a = first.GetUniqueAsyncTaskID();
  const uint64_t b = first.GetUniqueAsyncTaskID();
  const uint64_t c = second.GetUniqueAsyncTaskID();
  EXPECT_EQ(a >> 32, 1u);
  EXPECT_EQ(c >> 32, 2u);
  EXPECT_NE(a & 0xFFFFFFFFu, b & 0xFFFFFFFFu);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace duplane::testing
