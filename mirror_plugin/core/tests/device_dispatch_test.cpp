// Sessions and commands of a mirrored device over the real image-file device: who is admitted,
// who is a partner, what a client may do on an inactive node, the opcodes the device refuses,
// the completion statuses, and the buffers the device gives the service.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/wire/vss/vss_command.h"

namespace duplane::testing {
namespace {

constexpr char kPartner[] = "iqn.2026-12.local.lumivane:node-b";
constexpr char kChapPartner[] = "iqn.2026-12.local.lumivane:node-c";
constexpr char kClient[] = "iqn.2026-12.local.lumivane:client";
constexpr uint32_t kLinkProof = ssc::kAuthenticationPartnerLink | ssc::kAuthenticationMutual;

const std::vector<uint8_t> kInquiry = {0x12, 0, 0, 0, 36, 0};
const std::vector<uint8_t> kRead10 = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
const std::vector<uint8_t> kWrite10 = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};

class DeviceDispatchTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", 1 << 20));
    ASSERT_EQ(device_.BindStorage("disk"), 0u);
    device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner);
    device_.AddPartnerNode(3, SYNCH_MIRROR, kChapPartner)->SetLinkSecretHeld(true);
  }

  DispatchDevice device_;
};

TEST_F(DeviceDispatchTest, SessionsAreAdmittedByTheSenderRuleAndTheNodesState) {
  struct Case {
    const char* initiator;
    const char* chap;
    uint32_t flags;
    bool active;
    uint32_t result;
  };
  // node-b holds no link secret yet, node-c does.
  const Case cases[] = {
      {kPartner, "", 0, false, 0},                              // a partner even on an inactive node
      {"IQN.2026-12.local.lumivane:NODE-B", "", 0, false, 21},  // another case: a client
      {kChapPartner, kChapPartner, kLinkProof, false, 0},
      {kChapPartner, "", 0, false, 5},  // a partner's name without its link's proof
      {kChapPartner, "other-user", ssc::kAuthenticationMutual, true, 5},
      {kChapPartner, kChapPartner, ssc::kAuthenticationMutual, true, 5},  // a client's CHAP of that name
      {kClient, "", 0, false, 21},
      {kClient, "", 0, true, 0},
  };
  for (const Case& c : cases) {
    device_.set_is_node_active(c.active);
    TestSession session(c.initiator, c.chap, 7, c.flags);
    EXPECT_EQ(device_.RegisterSession(session.entry()), c.result) << c.initiator << " " << c.chap;
    EXPECT_EQ(device_.UnregisterSession(session.entry()), 0u);
  }
  // The accepted client's registration went to both synchronous partners, which cannot be
  // reached here: each failure went to the failure decision, and the session stayed accepted.
  EXPECT_EQ(device_.failures(), (std::vector<uint32_t>{2, 3}));

  DispatchDevice heartbeat(HEARTBEAT_NODE);
  heartbeat.set_is_node_active(true);
  TestSession client(kClient);
  EXPECT_EQ(heartbeat.RegisterSession(client.entry()), 5u);
}

// A partner that comes to hold the link secret keeps the sessions it logged in with by its name
// alone until they end, or until its links have had the time to log in again proving the
// secret: anyone could log in by its name while the mirror had no secret, and such a session
// must not stay the partner's for ever. A new one of its name must prove the link.
TEST_F(DeviceDispatchTest, APartnersSessionsOfBeforeItsLinkSecretStayItsOwnUntilTheyEndOrItsLinksLoggedInAgain) {
  os::ManualClock clock;
  os::ScopedClockOverride on(clock);
  TestSession before(kPartner, "", 11), lingering(kPartner, "", 13);
  ASSERT_EQ(device_.RegisterSession(before.entry()), 0u);
  ASSERT_EQ(device_.RegisterSession(lingering.entry()), 0u);
  device_.PartnerNamed(kPartner)->SetLinkSecretHeld(true);
  EXPECT_EQ(device_.ClassifySession(before.entry()), SessionKind::kPartner);
  clock.Advance(2999);
  EXPECT_EQ(device_.ClassifySession(lingering.entry()), SessionKind::kPartner) << "within the links' time to log in again";
  clock.Advance(1);
  EXPECT_EQ(device_.ClassifySession(lingering.entry()), SessionKind::kImpostor);
  EXPECT_EQ(device_.ClassifySession(lingering.entry()), SessionKind::kImpostor) << "forgotten, not taken back";
  EXPECT_EQ(device_.UnregisterSession(lingering.entry()), 0u);
  clock.Advance(1);
  EXPECT_EQ(device_.ClassifySession(before.entry()), SessionKind::kImpostor);
  TestSession after(kPartner, "", 12);
  EXPECT_EQ(device_.RegisterSession(after.entry()), 5u);
  EXPECT_EQ(device_.ClassifySession(after.entry()), SessionKind::kImpostor);
  EXPECT_EQ(device_.UnregisterSession(before.entry()), 0u);
  // Its number may come again with another login, which is no longer the partner's.
  EXPECT_EQ(device_.ClassifySession(before.entry()), SessionKind::kImpostor);
  TestSession proved(kPartner, kPartner, 11, kLinkProof);
  EXPECT_EQ(device_.ClassifySession(proved.entry()), SessionKind::kPartner);
}

// A partner that must prove a link secret it does not hold (given one at the mirror's creation
// or joined a running mirror, and this node lost it): a session of its name that proves nothing
// is refused on an active node or not, also once the administrator's pairing gave the two a
// secret again; only a session that proves the link is the partner's.
TEST_F(DeviceDispatchTest, ASessionOfAPartnerThatMustProveItsLinkIsRefusedUnlessItProvesIt) {
  constexpr char kAdded[] = "iqn.2026-12.local.lumivane:node-d";
  device_.AddPartnerNode(4, SYNCH_MIRROR, kAdded)->SetMustProveLink(true);
  for (const bool active : {false, true}) {
    device_.set_is_node_active(active);
    TestSession unproven(kAdded, "", 21);
    EXPECT_EQ(device_.RegisterSession(unproven.entry()), 5u) << "active " << active;
    EXPECT_EQ(device_.ClassifySession(unproven.entry()), SessionKind::kImpostor);
    EXPECT_EQ(device_.UnregisterSession(unproven.entry()), 0u);
  }
  device_.PartnerNamed(kAdded)->SetLinkSecretHeld(true);
  TestSession later(kAdded, "", 23);
  EXPECT_EQ(device_.RegisterSession(later.entry()), 5u) << "a session of its name alone";
  TestSession proved(kAdded, kAdded, 22, kLinkProof);
  EXPECT_EQ(device_.RegisterSession(proved.entry()), 0u);
  EXPECT_EQ(device_.ClassifySession(proved.entry()), SessionKind::kPartner);
}

TEST_F(DeviceDispatchTest, AnInactiveNodeAnswersAClientsInformationOnlyAndServesItsPartners) {
  TestSession client(kClient), partner(kPartner), impostor(kChapPartner, "other-user");
  struct Case {
    TestSession* session;
    std::vector<uint8_t> cdb;
    uint8_t status, key, asc;
  };
  const Case cases[] = {
      {&client, kInquiry, 0x00, 0, 0},
      {&client, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x00, 0, 0},  // READ CAPACITY(10)
      {&client, kRead10, 0x02, 0x0B, 0x04},
      {&client, {0x00, 0, 0, 0, 0, 0}, 0x02, 0x0B, 0x04},  // TEST UNIT READY
      {&impostor, kRead10, 0x02, 0x0B, 0x04},
      {&partner, kRead10, 0x00, 0, 0},
      {nullptr, kRead10, 0x00, 0, 0},  // the service's own
  };
  for (const Case& c : cases) {
    const Completed done = Dispatch(device_, c.session, c.cdb, {}, 512);
    const char* who = c.session != nullptr ? c.session->initiator.c_str() : "internal";
    ASSERT_EQ(done.dispatched, 0u);
    EXPECT_EQ(done.scsi_status, c.status) << who << " " << int(c.cdb[0]);
    if (c.status != 0) {
      EXPECT_EQ(done.request_status, ssc::kRequestErrorWithSense);
      EXPECT_EQ(done.key, c.key);
      EXPECT_EQ(done.asc, c.asc);
      EXPECT_EQ(done.ascq, 0);
    } else {
      EXPECT_EQ(done.request_status, ssc::kRequestSuccess);
    }
  }
}

TEST_F(DeviceDispatchTest, AnActiveNodeRefusesWhatAMirrorDoesNotTake) {
  device_.set_is_node_active(true);
  TestSession client(kClient);
  std::vector<uint8_t> unsigned_vss(16, 0), unknown_vss(16, 0);
  unsigned_vss[0] = vss_protocol::kVssOperationCode;
  vss_protocol::BuildVssCdb(unknown_vss.data(), 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    uint8_t asc;
  };
  const Case cases[] = {
      {"READ DEFECT DATA(12)", {0xB7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 0x20},
      {"a partner data write from a client",
       {0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
       0x20},
      {"WRITE SAME(16) with UNMAP from a client",
       {0x93, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 0x24},
      {"a shadow-copy command without signature", unsigned_vss, 0x24},
      {"shadow-copy operation 8", unknown_vss, 0x20},
  };
  for (const Case& c : cases) {
    const Completed done = Dispatch(device_, &client, c.cdb, std::vector<uint8_t>(512, 0xEE));
    EXPECT_EQ(done.scsi_status, 0x02) << c.what;
    EXPECT_EQ(done.key, ssc::kSenseIllegalRequest) << c.what;
    EXPECT_EQ(done.asc, c.asc) << c.what;
  }
  // The client's refused data write left the storage as it was.
  const Completed read = Dispatch(device_, &client, kRead10, {}, 512);
  EXPECT_EQ(read.scsi_status, 0x00);
  EXPECT_EQ(read.data, std::vector<uint8_t>(512, 0));

  // A client write is counted by the blocker until it completes.
  EXPECT_EQ(Dispatch(device_, &client, kWrite10, std::vector<uint8_t>(512, 0x5A)).scsi_status, 0);
  EXPECT_EQ(device_.write_blocker().in_flight(), 0);
  EXPECT_EQ(Dispatch(device_, &client, kRead10, {}, 512).data, std::vector<uint8_t>(512, 0x5A));

  // A partner's, as a full snapshot synchronisation sends a stretch its snapshot does not hold,
  // reaches the storage.
  TestSession partner(kPartner);
  const std::vector<uint8_t> unmap16 = {0x93, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(Dispatch(device_, &partner, unmap16, std::vector<uint8_t>(512, 0)).scsi_status, 0);
  EXPECT_EQ(Dispatch(device_, &client, kRead10, {}, 512).data, std::vector<uint8_t>(512, 0));

  // A command the service cannot be answered for is not taken.
  ssc::LUMIVANE_SCSI_COMMAND bare{};
  bare.m_Length = ssc::kScsiCommandLength;
  EXPECT_EQ(device_.SscDispatch(
                &bare, [](void*) {}, nullptr),
            ssc::kStatusInvalidParameter);
}

std::vector<uint8_t> VssCdb(uint8_t sub_code, uint8_t signal = 0) {
  std::vector<uint8_t> cdb(16, 0);
  vss_protocol::BuildVssCdb(cdb.data(), sub_code);
  cdb[vss_protocol::kVssSignalKindOffset] = signal;
  return cdb;
}

// An expose (version 2, 320 bytes) or hide (version 1, 44 bytes) payload of `length` bytes with
// the base serial id at its place, or none.
std::vector<uint8_t> VssPayload(uint32_t version, size_t length, size_t serial_at, bool serial) {
  std::vector<uint8_t> payload(length, 0);
  std::memcpy(payload.data(), &version, sizeof version);
  if (serial && serial_at + 4 <= length) std::memcpy(payload.data() + serial_at, "SER1", 4);
  return payload;
}

TEST_F(DeviceDispatchTest, ShadowCopyCommandsAreCheckedBeforeTheyReachTheStorage) {
  device_.set_is_node_active(true);
  TestSession client(kClient);
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> data;
    uint32_t length;
    uint8_t status, key, asc;
  };
  const Case cases[] = {
      {"sub-code 0", VssCdb(0), {}, 0, 0x02, 5, 0x20},
      {"sub-code 8", VssCdb(8), {}, 0, 0x02, 5, 0x20},
      {"sub-code 11", VssCdb(11), {}, 0, 0x02, 5, 0x20},
      {"sub-code 13", VssCdb(13), {}, 0, 0x02, 5, 0x20},
      {"sub-code 15", VssCdb(15), {}, 0, 0x02, 5, 0x20},
      {"sub-code 255", VssCdb(255), {}, 0, 0x02, 5, 0x20},
      {"an expose of 319 bytes", VssCdb(6), VssPayload(2, 319, 20, true), 0, 0x02, 5, 0},
      {"an expose of 321 bytes", VssCdb(6), VssPayload(2, 321, 20, true), 0, 0x02, 5, 0},
      {"an expose of version 1", VssCdb(6), VssPayload(1, 320, 20, true), 0, 0x02, 5, 0},
      {"an expose without serial id", VssCdb(6), VssPayload(2, 320, 20, false), 0, 0x02, 5, 0},
      {"a hide of 43 bytes", VssCdb(7), VssPayload(1, 43, 4, true), 0, 0x02, 5, 0},
      {"a hide of version 2", VssCdb(7), VssPayload(2, 44, 4, true), 0, 0x02, 5, 0},
      {"is a snapshot needed, 3 bytes", VssCdb(2), {}, 3, 0x02, 5, 0x24},
      {"last snapshot id, 3 bytes", VssCdb(9), {}, 3, 0x02, 5, 0x24},
      {"serial id, 19 bytes", VssCdb(10), {}, 19, 0x02, 5, 0x24},
      {"prepare, 3 bytes", VssCdb(14), {}, 3, 0x02, 5, 0x24},
      // The image keeps snapshots, but this node is not synchronized: none is needed here,
      // and the snapshot it would take at once fails.
      {"is a snapshot needed", VssCdb(2), {}, 4, 0x00, 0, 0},
      {"are snapshots supported", VssCdb(5), {}, 0, 0x00, 0, 0},
      {"commit implicitly", VssCdb(4), {}, 0, 0x02, 0, 0},
      // A commit of the requester's release takes nothing.
      {"a commit of a release", VssCdb(1, vss_protocol::kVssSignalRelease), {}, 0, 0x00, 0, 0},
  };
  for (const Case& c : cases) {
    const Completed done = Dispatch(device_, &client, c.cdb, c.data, c.length);
    EXPECT_EQ(done.scsi_status, c.status) << c.what;
    EXPECT_EQ(done.key, c.key) << c.what;
    EXPECT_EQ(done.asc, c.asc) << c.what;
    if (std::string(c.what) == "is a snapshot needed") {
      EXPECT_EQ(done.data, std::vector<uint8_t>(4, 0));
    }
  }
  // A commit of the requester's abort takes no snapshot.
  for (const uint8_t signal : {vss_protocol::kVssSignalAbort, vss_protocol::kVssSignalAgentAbort}) {
    Dispatch(device_, &client, VssCdb(1, signal));
    std::vector<SnapshotInformation> listed;
    device_.GetUserSnapshotsList(&listed, true, true, true, true);
    EXPECT_TRUE(listed.empty()) << int(signal);
  }
}

TEST_F(DeviceDispatchTest, ClientCommandsPassTheReservationsOfTheirSessions) {
  device_.set_is_node_active(true);
  TestSession holder(kClient, "", 11), other("iqn.2026-12.local.lumivane:other", "", 12);
  ASSERT_EQ(device_.RegisterSession(holder.entry()), 0u);
  ASSERT_EQ(device_.RegisterSession(other.entry()), 0u);
  const std::vector<uint8_t> test_unit_ready = {0x00, 0, 0, 0, 0, 0};
  for (TestSession* session : {&holder, &other}) {
    const Completed first = Dispatch(device_, session, test_unit_ready);
    EXPECT_EQ(first.key, ssc::kSenseUnitAttention);  // POWER ON OCCURRED, once
    EXPECT_EQ(first.asc, 0x29);
    EXPECT_EQ(Dispatch(device_, session, test_unit_ready).scsi_status, 0x00);
  }
  EXPECT_EQ(Dispatch(device_, &holder, {0x16, 0, 0, 0, 0, 0}).scsi_status, 0x00);  // RESERVE(6)
  const Completed conflict = Dispatch(device_, &other, kRead10, {}, 512);
  EXPECT_EQ(conflict.scsi_status, ssc::kScsiReservationConflict);
  EXPECT_EQ(conflict.request_status, ssc::kRequestBusy);
  EXPECT_EQ(Dispatch(device_, &other, kInquiry, {}, 36).scsi_status, 0x00);
  EXPECT_EQ(Dispatch(device_, &holder, kRead10, {}, 512).scsi_status, 0x00);
  // The holder's session ends: its standard reservation goes with it.
  EXPECT_EQ(device_.UnregisterSession(holder.entry()), 0u);
  EXPECT_EQ(Dispatch(device_, &other, kRead10, {}, 512).scsi_status, 0x00);
}

// A reservation change that a partner in step missed, and whose decision this node lost, is
// not applied here nor answered GOOD: the node takes that partner's state at its restore, so
// the change would be gone while its client counted on it.
TEST_F(DeviceDispatchTest, AReservationChangeIsNotAnsweredGoodByANodeThatLostThePartnerThatMissedIt) {
  device_.set_is_node_active(true);
  device_.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  TestSession holder(kClient, "", 11), other("iqn.2026-12.local.lumivane:other", "", 12);
  ASSERT_EQ(device_.RegisterSession(holder.entry()), 0u);
  ASSERT_EQ(device_.RegisterSession(other.entry()), 0u);
  const std::vector<uint8_t> test_unit_ready = {0x00, 0, 0, 0, 0, 0};
  for (TestSession* session : {&holder, &other}) Dispatch(device_, session, test_unit_ready);  // the attention
  // Node majority without a reachable partner: this node leaves.
  device_.SetRole(0, HA_FAILOVER_NODE_MAJORITY);
  device_.resolve_failures = true;
  device_.AddPartnerNode(4, SYNCH_MIRROR, "iqn.2026-12.local.lumivane:node-d")->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  const Completed reserved = Dispatch(device_, &holder, {0x16, 0, 0, 0, 0, 0});  // RESERVE(6)
  EXPECT_EQ(reserved.scsi_status, 0x02);
  EXPECT_EQ(reserved.key, ssc::kSenseAbortedCommand);
  EXPECT_EQ(reserved.asc, 0x04);
  EXPECT_FALSE(device_.get_is_node_active());
  device_.set_is_node_active(true);
  EXPECT_EQ(Dispatch(device_, &other, kRead10, {}, 512).scsi_status, 0x00) << "the reservation was not taken";
}

TEST_F(DeviceDispatchTest, CompletionStatusesFollowTheScsiStatus) {
  struct Case {
    uint8_t scsi_status, request_status;
  };
  const Case cases[] = {{0x00, 1}, {0x02, 0x84}, {0x04, 1}, {0x10, 1}, {0x14, 1},
                        {0x08, 5}, {0x18, 5},    {0x28, 5}, {0x40, 4}};
  for (const Case& c : cases) {
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_ScsiStatus = c.scsi_status;
    int calls = 0;
    device_.CompleteSscCommandRequest(
        &command, [](void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(command.m_RequestStatus, c.request_status) << int(c.scsi_status);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(DeviceDispatchTest, PreparedBuffersAreAlignedAndFreedOnlyWhenTheDevicesOwn) {
  for (uint32_t length : {4096u, 5000u, 1u}) {
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_DataTransferLength = length;
    ASSERT_EQ(CHADevice::SscPrepare(&command), 0u);
    ASSERT_EQ(command.m_DataBuffers.Count, 1u);
    const ssc::BufferDescriptor& buffer = command.m_DataBuffers.Buffers[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Ptr) % 4096, 0u) << length;
    EXPECT_GE(buffer.Size, length);
    EXPECT_NE(CHADevice::SscPrepare(&command), 0u);  // a buffer is there already
    EXPECT_EQ(CHADevice::SscCommandCompleted(&command), 0u);
    EXPECT_EQ(command.m_DataBuffers.Count, 0u);
    const ssc::BufferDescriptor* left = command.m_DataBuffers.Buffers;  // by value: packed
    EXPECT_EQ(left, nullptr);
  }
  ssc::LUMIVANE_SCSI_COMMAND empty{};
  EXPECT_EQ(CHADevice::SscPrepare(&empty), 0u);
  EXPECT_EQ(empty.m_DataBuffers.Count, 0u);
  // A buffer of the service's own is left alone.
  uint8_t own[16];
  ssc::BufferDescriptor descriptor{16, 0, own};
  ssc::LUMIVANE_SCSI_COMMAND theirs{};
  theirs.m_DataBuffers = {1, 0, &descriptor};
  EXPECT_EQ(CHADevice::SscCommandCompleted(&theirs), 0u);
  const ssc::BufferDescriptor* kept = theirs.m_DataBuffers.Buffers;  // by value: packed
  EXPECT_EQ(kept, &descriptor);
}

}  // namespace
}  // namespace duplane::testing
