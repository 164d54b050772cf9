// The node's shutdown and restore, the restore of a partner and the failover type told to the
// partners, against scripted partners over real logins on loopback: what each partner is sent,
// what the node becomes, and how refusals leave it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/scripted_partner.h"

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
