// The device's broadcasts and its forwarding of reservation changes, against scripted partners
// over real iSCSI logins: who is addressed, who is passed over, and that a failed partner
// neither stops the others nor goes unnoticed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane::testing {
namespace {

class PartnerBroadcastsTest : public ::testing::Test {
 protected:
  // A scripted partner that takes the links' probes; its port.
  ScriptedPartner& StartPartner() {
    partners_.push_back(std::make_unique<ScriptedPartner>());
    ScriptedPartner& partner = *partners_.back();
    partner.lun().AnswerLinkProbes();
    std::string error;
    EXPECT_TRUE(partner.Start(&error)) << error;
    return partner;
  }
  // A partner node of `type` and priority `id` linked to `partner`, once its link is valid.
  void Link(uint32_t id, uint32_t type, ScriptedPartner& partner) {
    CHAPartnerNode* node = device_.AddPartnerNode(id, type, kPartnerTarget, partner.port());
    ASSERT_TRUE(Eventually([&] { return node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : logger_.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  CaptureLogger logger_;
  ScopedServiceLogger logger_override_{&logger_};
  std::vector<std::unique_ptr<ScriptedPartner>> partners_;  // outlive the device's links
  DispatchDevice device_;
};

const ssc::LUMIVANE_SCSI_COMMAND* Reserve6() {
  static ssc::LUMIVANE_SCSI_COMMAND command = [] {
    ssc::LUMIVANE_SCSI_COMMAND c{};
    c.m_Length = ssc::kScsiCommandLength;
    c.CdbLength = 6;
    c.m_Cdb[0] = 0x16;
    return c;
  }();
  return &command;
}

TEST_F(PartnerBroadcastsTest, ReservationChangesReachOnlyConnectedSynchronousPartnersAndAllOfThem) {
  ScriptedPartner& heartbeat = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(4, HEARTBEAT_NODE, heartbeat));
  device_.SendReservationRequestToPartners("iqn.t", 7, "iqn.c,i,0x1", Reserve6());
  EXPECT_EQ(heartbeat.lun().ControlCount(COMMAND_HA_RESERVATION_REQUEST), 0u);

  // Without a valid link first, then one that refuses, then one that takes it.
  device_.AddPartnerNode(5, SYNCH_MIRROR, "iqn.2026-12.local.lumivane:unlinked");
  ScriptedPartner& refusing = StartPartner();
  refusing.lun().AnswerControl(COMMAND_HA_RESERVATION_REQUEST, CheckCondition(0x05, 0x24, 0));
  ASSERT_NO_FATAL_FAILURE(Link(2, SYNCH_MIRROR, refusing));
  ScriptedPartner& taking = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(3, SYNCH_MIRROR, taking));
  device_.SendReservationRequestToPartners("iqn.t", 7, "iqn.c,i,0x1", Reserve6());
  EXPECT_GE(refusing.lun().ControlCount(COMMAND_HA_RESERVATION_REQUEST), 1u);
  EXPECT_EQ(taking.lun().ControlCount(COMMAND_HA_RESERVATION_REQUEST), 1u);
  EXPECT_EQ(heartbeat.lun().ControlCount(COMMAND_HA_RESERVATION_REQUEST), 0u);
  EXPECT_EQ(device_.failures(), std::vector<uint32_t>{2});  // the unlinked one was passed over
  EXPECT_TRUE(
      Logged("CHADevice::SendReservationRequestToPartners:  EXITing with failure, failed "
             "sending reservation request to '" +
             std::string(kPartnerTarget) + "' partner node!"));
}

// A partner node that cannot be made (on a loaded machine, one of its threads could not start)
// ends the test with its reason: it never reaches the device's list as a null, which the next
// broadcast's walk of the list dereferenced. Priority 0 is no partner's, so that node cannot be
// made here.
TEST_F(PartnerBroadcastsTest, APartnerNodeThatCannotBeMadeEndsTheTestAndLeavesNoHoleInTheList) {
  try {
    device_.AddPartnerNode(0, SYNCH_MIRROR, "iqn.2026-12.local.lumivane:never-made");
    ADD_FAILURE() << "a node of priority 0 was made";
  } catch (const PartnerNodeNotMade& refused) {
    EXPECT_NE(std::string(refused.what()).find("'iqn.2026-12.local.lumivane:never-made' could not be made"),
              std::string::npos)
        << refused.what();
  }
  ScriptedPartner& taking = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(3, SYNCH_MIRROR, taking));
  device_.SendReservationRequestToPartners("iqn.t", 7, "iqn.c,i,0x1", Reserve6());
  EXPECT_EQ(taking.lun().ControlCount(COMMAND_HA_RESERVATION_REQUEST), 1u);
  EXPECT_TRUE(device_.failures().empty());
}

// A partner in step whose links are not valid at the moment of a broadcast: one whose own link
// back to this node is down (this node's link to it still carries commands, as while the
// partner's link logs in again) gets the command; one that no link reaches is decided about.
// Passed over, either missed the change while it went on serving as in step.
TEST_F(PartnerBroadcastsTest, APartnerInStepIsSentEveryBroadcastOrDecidedAbout) {
  struct Broadcast {
    const char* what;
    uint8_t code;
    std::function<void(DispatchDevice&)> send;
  };
  const Broadcast broadcasts[] = {
      {"reservation change", COMMAND_HA_RESERVATION_REQUEST,
       [](DispatchDevice& d) { d.SendReservationRequestToPartners("iqn.t", 7, "iqn.c,i,0x1", Reserve6()); }},
      {"compare-and-write lock", COMMAND_HA_DIST_CAW_CONTROL,
       [](DispatchDevice& d) { d.SendCAWControlCommandToPartners(1, LockedBlockGuid{}, 8, 1); }},
      {"retransmission switch", COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER,
       [](DispatchDevice& d) { d.SendRetransmissionClientTrafficOnOffForPartnerToPartners(9, true); }},
      {"last synchronous snapshot", COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY,
       [](DispatchDevice& d) { d.SendLastSynchronousSnapshotIdNotifyToPartners(0x77); }},
  };
  ScriptedPartner& one_way = StartPartner();
  one_way.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({0}));
  CHAPartnerNode* reached = device_.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget, one_way.port());
  ASSERT_TRUE(Eventually([&] { return reached->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false); }));
  ASSERT_FALSE(reached->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC));
  reached->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  CHAPartnerNode* unreached = device_.AddPartnerNode(3, SYNCH_MIRROR, "iqn.2026-12.local.lumivane:unlinked");
  unreached->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  std::vector<uint32_t> decided;
  for (const Broadcast& broadcast : broadcasts) {
    broadcast.send(device_);
    EXPECT_EQ(one_way.lun().ControlCount(broadcast.code), 1u) << broadcast.what;
    decided.push_back(3);
    EXPECT_EQ(device_.failures(), decided) << broadcast.what;
  }
}

TEST_F(PartnerBroadcastsTest, EachBroadcastAddressesItsPartners) {
  ScriptedPartner& second = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(2, SYNCH_MIRROR, second));
  ScriptedPartner& third = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(3, SYNCH_MIRROR, third));
  ScriptedPartner& witness = StartPartner();
  ASSERT_NO_FATAL_FAILURE(Link(4, WITNESS_NODE, witness));
  device_.AddPartnerNode(5, HEARTBEAT_NODE, "iqn.2026-12.local.lumivane:unlinked");

  // The switch for partner 2 is not sent to partner 2 itself.
  device_.SendRetransmissionClientTrafficOnOffForPartnerToPartners(2, true);
  EXPECT_EQ(second.lun().ControlCount(COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER),
            0u);
  EXPECT_EQ(third.lun().ControlCount(COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER),
            1u);

  third.lun().AnswerControl(COMMAND_HA_DIST_CAW_CONTROL, CheckCondition(0x05, 0x24, 0));
  device_.SendCAWControlCommandToPartners(1, LockedBlockGuid{}, 8, 1);
  device_.SendLastSynchronousSnapshotIdNotifyToPartners(0x77);
  for (ScriptedPartner* mirror : {&second, &third}) {
    EXPECT_GE(mirror->lun().ControlCount(COMMAND_HA_DIST_CAW_CONTROL), 1u);
    EXPECT_EQ(mirror->lun().ControlCount(COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY), 1u);
  }
  EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_DIST_CAW_CONTROL), 0u);
  EXPECT_EQ(witness.lun().ControlCount(COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY), 0u);
  EXPECT_EQ(device_.failures(), std::vector<uint32_t>{3});
  EXPECT_TRUE(Logged("failed sending of CAW command to '"));

  // The deletion goes to every partner of any type, linked or not; a failure is only logged.
  EXPECT_EQ(device_.SendDeleteTargetDevicesToPartners(1, 1, 0, 1), 0u);
  for (ScriptedPartner* partner : {&second, &third, &witness}) {
    EXPECT_EQ(partner->lun().ControlCount(COMMAND_HA_DELETE_TARGET_DEVICES), 1u);
  }
  EXPECT_TRUE(
      Logged("SendDeleteTargetAndDevicesCommand() failed for "
             "'iqn.2026-12.local.lumivane:unlinked' partner node!"));
  EXPECT_EQ(device_.failures(), std::vector<uint32_t>{3});
}

}  // namespace
}  // namespace duplane::testing
