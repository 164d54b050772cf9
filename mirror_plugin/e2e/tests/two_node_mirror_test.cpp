// One mirrored device over two storage nodes that each load the plug-in (127.B.0.1 and
// 127.B.0.2), made through the control protocol as the console makes it: the nodes link both
// ways, answer each other's partner commands, come in step by the initial synchronisation and
// then serve one disk through either node.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "foundation/logging/log_sink.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "platform/os/crypto.h"
#include "platform/storage_service/iscsi/conformance/suite_runner.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

uint32_t Word(const std::vector<uint8_t>& data, size_t offset) {
  if (data.size() < offset + 4) return 0xFFFFFFFF;
  return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
         static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

void PutWord(std::vector<uint8_t>* data, size_t offset, uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) (*data)[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// A partner's POPULATE TOKEN to replay: the token id, the client's command (no data) and a data
// length of 0.
std::vector<uint8_t> PopulateTokenRequest(uint64_t token_id) {
  std::vector<uint8_t> request(56, 0);
  PutWord(&request, 0, token_id, 8);
  PutWord(&request, 8, 132, 2);      // the record's length
  request[8 + 10] = 16;              // the CDB's length
  request[8 + 28] = 0x83;            // POPULATE TOKEN
  request[8 + 29] = 0x10;
  return request;
}

// A client's data-out command that a partner passes on: LUN 0, the CDB and `data`;
// `claimed` (when not 0) is the data length the record claims instead of the data's.
std::vector<uint8_t> ForwardedCommand(const std::vector<uint8_t>& cdb,
                                      const std::vector<uint8_t>& data, uint32_t claimed = 0) {
  std::vector<uint8_t> request(22 + data.size(), 0);
  request[1] = static_cast<uint8_t>(cdb.size());
  for (size_t k = 0; k < cdb.size() && k < 16; ++k) request[2 + k] = cdb[k];
  PutWord(&request, 18, claimed != 0 ? claimed : data.size(), 4);
  for (size_t k = 0; k < data.size(); ++k) request[22 + k] = data[k];
  return request;
}

// WRITE(10) of one 512-byte block at `lba`.
std::vector<uint8_t> Write10(uint32_t lba) {
  return {0x2A, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
          static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0, 0, 1, 0};
}

class TwoNodeMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  MirrorNodes mirror_{2};
};

// The partner links of either transport, as each node's settings choose: the operating
// system's initiator service, which looks the partner's target up by a discovery session of its
// own before it logs in, and the user-mode initiator library, which logs in at once.
struct Transport {
  const char* setting;
  bool through_initiator_service;
};

class PartnerTransportTest : public ::testing::TestWithParam<Transport> {};

TEST_P(PartnerTransportTest, TheNodesLinkBothWays) {
  MirrorNodes mirror(2);
  std::string error;
  ASSERT_TRUE(mirror.SetPluginSettings(std::string("transport=") + GetParam().setting + "\n",
                                       &error))
      << error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(16, &error)) << error;
  EXPECT_TRUE(mirror.WaitLinked(std::chrono::seconds(60), &error))
      << error << mirror.LogTail(1) << mirror.LogTail(2);
  const std::string log = mirror.LogTail(2, 1u << 20);
  EXPECT_EQ(log.find("discovery session") != std::string::npos,
            GetParam().through_initiator_service)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Transports, PartnerTransportTest,
                         ::testing::Values(Transport{"msinitiator", true},
                                           Transport{"internal", false}),
                         [](const ::testing::TestParamInfo<Transport>& transport) {
                           return std::string(transport.param.through_initiator_service
                                                  ? "InitiatorService"
                                                  : "InitiatorLibrary");
                         });

// A partner's control commands to node 1 over a session in node 2's name, by the receivers'
// cases: the status and sense each comes back with, and the answer's words where it has one.
// A node killed while the initial synchronisation runs ends the wait for the nodes at once,
// with the node named, instead of after the whole limit.
TEST_F(TwoNodeMirrorTest, ANodeKilledDuringTheInitialSynchronisationEndsTheWaitForStep) {
  std::string error;
  ASSERT_TRUE(mirror_.StartSynchronization(MirrorNodes::kClear, &error)) << error;
  mirror_.nodes().Kill(2);
  EXPECT_FALSE(mirror_.WaitInStep(std::chrono::hours(1), &error));
  EXPECT_EQ(error, "node 2 has ended");
}

TEST_F(TwoNodeMirrorTest, TheReceiversAnswerAPartnersCommands) {
  std::string error;
  ASSERT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Output();
  IscsiContext partner = PartnerSessionTo(mirror_, 1, 2);
  ASSERT_TRUE(partner);
  constexpr int kGood = SCSI_STATUS_GOOD, kCheck = SCSI_STATUS_CHECK_CONDITION;
  constexpr uint8_t kIllegal = 0x05, kAborted = 0x0B;
  // Node 1's priority is 1: its bit in a retransmission bitmap is 2.
  constexpr uint32_t kOwnBit = 2;
  struct Case {
    const char* what;
    PartnerControlCdb cdb;
    std::vector<uint8_t> out;
    uint32_t in;
    int status;
    uint8_t sense_key;
    uint8_t asc;
    std::vector<std::pair<size_t, uint32_t>> words;  // (offset, value) of the answer
    uint32_t hash_blocks = 0;
  };
  const std::vector<uint8_t> none;
  const Case cases[] = {
      {"device ready", {COMMAND_HA_IS_DEVICE_READY, 1, 0}, none, 0, kGood, 0, 0, {}},
      {"ping v1 of a node not yet serving", {COMMAND_HA_HB_PING, 1, 0}, none, 4, kGood, 0, 0,
       {{0, 0}}},
      {"ping v2 answered by node 1 itself", {COMMAND_HA_HB_PING, 2, uint64_t{1} << 32}, none, 24,
       kGood, 0, 0, {{0, 1}, {8, 3}, {20, kOwnBit}}},
      {"ping v2 for a priority nobody has", {COMMAND_HA_HB_PING, 2, uint64_t{7} << 32}, none, 24,
       kGood, 0, 0, {{0, 0}, {20, kOwnBit}}},
      {"ping v2 with 20 bytes", {COMMAND_HA_HB_PING, 2, 0}, none, 20, kCheck, kIllegal, 0x21, {}},
      {"ping v4", {COMMAND_HA_HB_PING, 4, 0}, none, 28, kCheck, kAborted, 0xA1, {}},
      {"synchronisation request v2", {COMMAND_HA_SYNCHRONIZATION_REQUEST, 2, 1}, none, 0, kCheck,
       kAborted, 0xA1, {}},
      {"own progress v2", {COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, 2, 0},
       none, 20, kGood, 0, 0, {{0, 3}, {4, 0}}},
      {"statuses from the header", {COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST, 1, 0},
       none, 12, kGood, 0, 0, {}},
      {"section 0xCCC7 is a single-writer lock's",
       {COMMAND_HA_DIST_CRIT_SECTION_CMD, 1, 1 | uint64_t{0xCCC7} << 32}, none, 4, kGood, 0, 0,
       {{0, 4}}},
      {"lock 0xCCC1 is a section's", {COMMAND_HA_DIST_SWMR_CMD, 1, 0xCCC1 | 1u << 16}, none, 4,
       kGood, 0, 0, {{0, 4}}},
      {"version whatever the command's", {COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, 7, 0}, none, 12,
       kGood, 0, 0, {{0, kLocalPartnerProtocolVersion}, {4, 0}, {8, 0}}},
      {"version into 8 bytes", {COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, 1, 0}, none, 8, kCheck,
       kIllegal, 0x21, {}},
      {"capacity reserved below the device's size", {COMMAND_HA_RESERVE_DISK_CAPACITY, 1, 1u << 20},
       none, 4, kGood, 0, 0, {{0, 87}}},
      {"resize to a size that rounds up past 64 bits", {COMMAND_HA_DISK_RESIZE, 1, UINT64_MAX},
       none, 4, kGood, 0, 0, {{0, 87}}},
      {"partner record of 2000 bytes", {COMMAND_HA_ADD_PARTNER_REQUEST, 3, 0},
       std::vector<uint8_t>(2000, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"removal of no name", {COMMAND_HA_REMOVE_PARTNER, 1, 0}, std::vector<uint8_t>(4, 0), 0,
       kCheck, kIllegal, 0x26, {}},
      {"node information v6 into 1646 bytes", {COMMAND_HA_GET_PARTNER_NODE_INFO, 6, 0}, none,
       1646, kCheck, kIllegal, 0x21, {}},
      {"node information v6", {COMMAND_HA_GET_PARTNER_NODE_INFO, 6, 0}, none, 1647, kGood, 0, 0,
       {{0, 1}, {4, 0}}},
      {"a region to clear beyond the device", {COMMAND_HA_CLEAR, 1, 0},
       EncodeRegionRecord(32760, 16), 0, kCheck, kIllegal, 0x21, {}},
      {"a region to clear", {COMMAND_HA_CLEAR, 1, 0}, EncodeRegionRecord(64, 8), 0, kGood, 0, 0,
       {}},
      {"reservation state", {COMMAND_HA_IMPORT_RESERVATION_REQUEST, 1, 0}, none, 4096, kGood, 0,
       0, {}},
      {"reservation request shorter than its head", {COMMAND_HA_RESERVATION_REQUEST, 1, 0},
       std::vector<uint8_t>(100, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"bitmap notice of the requester",
       {COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE, 1, 0},
       EncodeBitmapUpdateRecord(MirrorNodes::TargetOf(2), 0, 128), 0, kGood, 0, 0, {}},
      // Nothing to mark for a node that is no partner (a removed one): done, not refused.
      {"bitmap notice of no partner", {COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE, 1, 0},
       EncodeBitmapUpdateRecord("iqn.2026-12.local.lumivane:nobody", 0, 128), 0, kGood, 0, 0,
       {}},
      {"unit attention v2", {COMMAND_HA_SET_UNIT_ATTENTION, 2, 0x2A | 0x03 << 8}, none, 0, kCheck,
       kAborted, 0xA1, {}},
      {"retransmission resumed through node 2", {COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER, 1, 2 | 1 << 8},
       none, 0, kGood, 0, 0, {}},
      {"shadow-copy question into 4 bytes", {COMMAND_HA_GET_VSS_INFO, 1, 0}, none, 4, kCheck,
       kIllegal, 0x21, {}},
      {"compare-and-write notice of an unknown version", {COMMAND_HA_DIST_CAW_CONTROL, 9, 0}, none,
       0, kCheck, kAborted, 0xA1, {}},
      {"synchronisation type full", {COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE, 1, 1}, none, 4, kGood,
       0, 0, {}},
      {"a code without a receiver", {33, 1, 0}, none, 0, kGood, 0, 0, {}},
      {"interfaces v1 into 7 bytes", {COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 1, 0}, none, 7,
       kCheck, kIllegal, 0x21, {}},
      {"interfaces v4", {COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 4, 0}, none, 8, kCheck,
       kAborted, 0xA1, {}},
      {"control interfaces v2", {COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, 2, 0}, none, 8,
       kCheck, kAborted, 0xA1, {}},
      {"client traffic held", {COMMAND_HA_CONTROL_CLIENT_TRAFFIC, 1, 1}, none, 0, kGood, 0, 0, {}},
      {"client traffic released", {COMMAND_HA_CONTROL_CLIENT_TRAFFIC, 1, 0}, none, 0, kGood, 0, 0,
       {}},
      {"snapshot v1 of 557 bytes", {COMMAND_HA_CREATE_SNAPSHOT, 1, 0},
       std::vector<uint8_t>(557, 0), 0, kGood, 0, 0, {}},
      {"snapshot v2 of 569 bytes", {COMMAND_HA_CREATE_SNAPSHOT, 2, 0},
       std::vector<uint8_t>(569, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"snapshot v4", {COMMAND_HA_CREATE_SNAPSHOT, 4, 0}, std::vector<uint8_t>(569, 0), 0, kCheck,
       kAborted, 0xA1, {}},
      {"last synchronous snapshot", {COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY, 1, 7}, none,
       0, kGood, 0, 0, {}},
      {"deletion sparing none", {COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS, 1, 0},
       EncodeExceptionList(0x51, 2, {}), 0, kGood, 0, 0, {}},
      {"deletion claiming three spared ids with one",
       {COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS, 1, 0},
       [] {
         std::vector<uint8_t> list = EncodeExceptionList(0x52, 2, {9});
         list[12] = 3;
         return list;
       }(),
       0, kCheck, kIllegal, 0x21, {}},
      {"target removal flags of 15 bytes", {COMMAND_HA_DELETE_TARGET_DEVICES, 1, 0},
       std::vector<uint8_t>(15, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"replication page without a tracker", {COMMAND_HA_LOG_PAGE_METADATA, 1, 0},
       std::vector<uint8_t>(64, 0), 0, kCheck, 0, 0, {}},
      {"pages count without a tracker", {COMMAND_HA_LOG_PAGES_COUNT, 1, 0}, none, 8, kCheck, 0, 0,
       {}},
      {"synchronous snapshot deletion of 11 bytes", {COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT, 1, 0},
       std::vector<uint8_t>(11, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"unknown flag", {COMMAND_HA_GET_BOOL_FLAG_VALUE, 1, 2}, none, 12, kGood, 0, 0,
       {{0, 0}, {4, 0}, {8, 1168}}},
      {"flag into 11 bytes", {COMMAND_HA_GET_BOOL_FLAG_VALUE, 9, 1}, none, 11, kCheck, kIllegal,
       0x21, {}},
      {"tracker mount on a synchronous node", {COMMAND_HA_TRACKER_MOUNT, 1, 0},
       EncodeMountRequest(0), 0, kCheck, kAborted, 0xA1, {}},
      {"status of no task", {COMMAND_HA_GET_ASYNC_TASK_STATUS, 1, 0x77}, none, 8, kGood, 0, 0,
       {{0, 1627}, {4, 1168}}},
      {"status v2 into 16 bytes", {COMMAND_HA_GET_ASYNC_TASK_STATUS, 2, 0x77}, none, 16, kCheck,
       kIllegal, 0x21, {}},
      {"populate token of 55 bytes", {COMMAND_HA_POPULATE_TOKEN_INIT, 1, 0x61},
       std::vector<uint8_t>(55, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"populate token execution of 3 bytes", {COMMAND_HA_POPULATE_TOKEN_EXEC, 1, 0x62},
       std::vector<uint8_t>(3, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"token information of 43 bytes", {COMMAND_HA_RECEIVE_ROD_TOKEN_INFO, 1, 0x63},
       std::vector<uint8_t>(43, 0), 0, kCheck, kIllegal, 0x21, {}},
      {"copy abort into 19 bytes", {COMMAND_HA_COPY_ABORT_OPERATION, 1, 5}, none, 19, kCheck,
       kIllegal, 0x21, {}},
      // The node's copy manager lists no operation 5: the abort's command ends with CHECK
      // CONDITION, INVALID FIELD IN CDB, carried in the answer.
      {"copy abort", {COMMAND_HA_COPY_ABORT_OPERATION, 1, 5}, none, 20, kGood, 0, 0,
       {{0, 0x00700201}, {4, 0x05}, {12, 0x00240000}}},
      {"forwarded write", {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
       ForwardedCommand(Write10(100), std::vector<uint8_t>(512, 0x5A)), 0, kGood, 0, 0, {}},
      {"forwarded write beyond the device passes its sense on",
       {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
       ForwardedCommand(Write10(0xFFFFFF00), std::vector<uint8_t>(512, 0)), 0, kCheck, kIllegal,
       0x21, {}},
      {"forwarded data claiming more than came", {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
       ForwardedCommand(Write10(100), std::vector<uint8_t>(512, 0), 513), 0, kCheck, kIllegal,
       0x21, {}},
      {"forwarded CDB of 17 bytes", {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
       [] {
         std::vector<uint8_t> request = ForwardedCommand(Write10(100), {});
         request[1] = 17;
         return request;
       }(),
       0, kCheck, kIllegal, 0x26, {}},
      {"forwarded command of 21 bytes", {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
       std::vector<uint8_t>(21, 0), 0, kCheck, kIllegal, 0x21, {}},
      // Blocks 64 to 71 were cleared above: the digest of 4096 zero bytes.
      {"hash of the cleared region", {COMMAND_HA_CALC_MD5_HASH, 1, 64}, none, 16, kGood, 0, 0,
       {{0, 0x670b0f62}, {12, 0x10715b74}}, 8},
      {"hash of 0x0002 blocks", {COMMAND_HA_CALC_MD5_HASH, 1, 0}, none, 16, kGood, 0, 0, {},
       0x00000002},
      // With the high half the count is 65,538 blocks, twice the device's 32,768.
      {"hash of 0x00010002 blocks", {COMMAND_HA_CALC_MD5_HASH, 1, 0}, none, 16, kCheck, kIllegal,
       0x26, {}, 0x00010002},
      {"hash into 17 bytes", {COMMAND_HA_CALC_MD5_HASH, 1, 64}, none, 17, kCheck, kIllegal, 0x21,
       {}, 8},
  };
  for (const Case& c : cases) {
    const ControlOutcome outcome = SendControl(partner.get(), c.cdb, c.out, c.in, c.hash_blocks);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    if (c.status == kCheck) {
      EXPECT_EQ(outcome.sense_key, c.sense_key) << c.what;
      EXPECT_EQ(outcome.asc, c.asc) << c.what;
    }
    for (const auto& [offset, value] : c.words) {
      EXPECT_EQ(Word(outcome.data, offset), value) << c.what << " at " << offset;
    }
  }
  // A partner's populate-token phase runs as a task whose 20 bytes of result wait for the
  // partner's status question: a 30-byte area is too small and keeps the task, 37 bytes take
  // the result and the task goes.
  const auto status = [&](uint16_t version, uint64_t task, uint32_t area) {
    return SendControl(partner.get(), {COMMAND_HA_GET_ASYNC_TASK_STATUS, version, task}, none,
                       area);
  };
  const auto finished = [&](uint16_t version, uint64_t task, uint32_t area) {
    ControlOutcome answer = status(version, task, area);
    while (answer.status == kGood && Word(answer.data, 0) == 997) {
      answer = status(version, task, area);
    }
    return answer;
  };
  ASSERT_EQ(SendControl(partner.get(), {COMMAND_HA_POPULATE_TOKEN_INIT, 1, 0x71},
                        PopulateTokenRequest(0xABC))
                .status,
            kGood);
  ControlOutcome answer = finished(2, 0x71, 30);
  ASSERT_EQ(answer.status, kGood);
  EXPECT_EQ(Word(answer.data, 0), 0u);
  EXPECT_EQ(answer.data[8], 2);
  EXPECT_EQ(Word(answer.data, 13), 20u);
  answer = status(2, 0x71, 37);
  ASSERT_EQ(answer.data.size(), 37u);
  EXPECT_EQ(answer.data[8], 1);
  EXPECT_EQ(Word(answer.data, 9), 1u);
  EXPECT_EQ(Word(answer.data, 13), 20u);
  // The result: the filter's result (answered in its validation) and GOOD, since a POPULATE
  // TOKEN without a parameter list does nothing.
  EXPECT_EQ(answer.data[17], 1);
  EXPECT_EQ(answer.data[17 + 1], SCSI_STATUS_GOOD);
  EXPECT_EQ(answer.data[17 + 2], 0);
  EXPECT_EQ(Word(status(2, 0x71, 37).data, 4), 1168u);
  // Version 1 answers a finished task's status and error once.
  ASSERT_EQ(SendControl(partner.get(), {COMMAND_HA_POPULATE_TOKEN_INIT, 1, 0x72},
                        PopulateTokenRequest(0xABD))
                .status,
            kGood);
  answer = finished(1, 0x72, 8);
  EXPECT_EQ(Word(answer.data, 0), 0u);
  EXPECT_EQ(Word(answer.data, 4), 0u);
  answer = status(1, 0x72, 8);
  EXPECT_EQ(Word(answer.data, 0), 1627u);
  EXPECT_EQ(Word(answer.data, 4), 1168u);

  // The interface lists: 8 bytes give the needed length; version 1 is 4 bytes an interface
  // without a host name, version 2 the host name and 20 bytes, version 3 the host name and 37.
  const auto needed = [&](uint8_t code, uint16_t version) {
    const ControlOutcome head = SendControl(partner.get(), {code, version, 0}, none, 8);
    EXPECT_EQ(Word(head.data, 0), 122u) << int{code} << " v" << version;
    return Word(head.data, 4);
  };
  const uint32_t v1 = needed(COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 1);
  const uint32_t v3 = needed(COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 3);
  const ControlOutcome list = SendControl(
      partner.get(), {COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 3, 0}, none, 8 + v3);
  ASSERT_EQ(Word(list.data, 0), 0u);
  const size_t host = std::string(reinterpret_cast<const char*>(list.data.data() + 8)).size() + 1;
  ASSERT_GT(v1, 0u);
  EXPECT_EQ(v1 % 4, 0u);
  EXPECT_EQ(v3, host + 37 * (v1 / 4));
  EXPECT_EQ(needed(COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, 2), host + 20 * (v1 / 4));
  // The control interfaces: the host name, then the control port, then the addresses.
  const uint32_t control = needed(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, 1);
  const ControlOutcome controls = SendControl(
      partner.get(), {COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, 1, 0}, none, 8 + control);
  ASSERT_EQ(Word(controls.data, 0), 0u);
  EXPECT_EQ(Word(controls.data, 8 + host), mirror_.nodes().node(1).control_port);

  // A session in no partner's name does not even log in while node 1 serves no clients.
  EXPECT_FALSE(SessionTo(mirror_, 1, "iqn.2026-12.local.lumivane:stranger"));
}

// Node 2 hands out one-time credentials of its control port through the partner command: they
// log in once, and the second login with them is refused.
TEST_F(TwoNodeMirrorTest, OneTimeCredentialsLogInOnce) {
  std::string error;
  ASSERT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Output();
  IscsiContext partner = PartnerSessionTo(mirror_, 2, 1);
  ASSERT_TRUE(partner);
  const ControlOutcome granted =
      SendControl(partner.get(), {COMMAND_HA_ONE_TIME_AUTH_REQUEST, 1, 0}, {}, 68);
  ASSERT_EQ(granted.status, SCSI_STATUS_GOOD);
  ASSERT_EQ(granted.data.size(), 68u);
  EXPECT_EQ(Word(granted.data, 0), 0u);
  const std::string login(reinterpret_cast<const char*>(granted.data.data() + 4));
  const std::string password(reinterpret_cast<const char*>(granted.data.data() + 36));
  EXPECT_FALSE(login.empty());
  EXPECT_LT(login.size(), 32u);
  EXPECT_FALSE(password.empty());
  EXPECT_LT(password.size(), 32u);
  const test_support::StorageNode& node = mirror_.nodes().node(2);
  for (const bool accepted : {true, false}) {
    CLVSocket socket(Profile::kConsole, SilentLogSink());
    std::string reply;
    ASSERT_EQ(socket.Connect(node.address, node.control_port, "one-time"), 0);
    ASSERT_GT(socket.ReceiveText(reply, CLVSocket::kModeWholeReply), 0);
    ASSERT_EQ(socket.Send("login " + login + " " + password + "\r\n"), 0);
    ASSERT_GT(socket.ReceiveText(reply, CLVSocket::kModeWholeReply), 0);
    EXPECT_EQ(reply.rfind("200", 0) == 0, accepted) << reply;
  }
  // Neither text reaches the node's log.
  const std::string log = mirror_.LogTail(2, 1u << 20);
  EXPECT_EQ(log.find(password), std::string::npos);
}

// Each kind of initial synchronisation over each partner transport brings both nodes in step:
// node 1 synchronizes, node 2 follows that synchronisation and is restored from node 1 at its
// end, and both serve clients with valid links both ways. The clearing zeros node 2's image
// first, the as-is declaration leaves it as it was; from then on a write through either node
// reads back through the other and lies in both images, also while both nodes take writes at
// once.
struct SynchronisationCase {
  uint32_t type;
  Transport transport;
};

class InitialSynchronisationTest : public ::testing::TestWithParam<SynchronisationCase> {
 protected:
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  MirrorNodes mirror_{2};
};

TEST_P(InitialSynchronisationTest, BringsBothNodesInStepAndEitherServesTheOnesWrites) {
  const uint32_t type = GetParam().type;
  std::string error;
  ASSERT_TRUE(mirror_.SetPluginSettings(
      std::string("transport=") + GetParam().transport.setting + "\n", &error))
      << error;
  ASSERT_TRUE(mirror_.Start(&error)) << error;
  ASSERT_TRUE(mirror_.Create(16, &error)) << error;
  // Node 2's image starts with bytes of its own, which only the clearing replaces.
  const std::vector<uint8_t> own(4096, 0xAB);
  {
    std::fstream image(mirror_.ImagePath(2), std::ios::binary | std::ios::in | std::ios::out);
    image.write(reinterpret_cast<const char*>(own.data()), static_cast<std::streamsize>(own.size()));
    ASSERT_TRUE(image.flush());
  }
  ASSERT_TRUE(mirror_.Synchronize(type, std::chrono::seconds(120), &error)) << error << Output();
  IscsiContext through_1 = ServingSession(mirror_, 1, "iqn.2026-12.local.client");
  IscsiContext through_2 = ServingSession(mirror_, 2, "iqn.2026-12.local.client");
  ASSERT_TRUE(through_1) << "node 1 serves clients once in step";
  ASSERT_TRUE(through_2) << "node 2 serves clients once restored" << Output();
  // What lies before the written ranges is what the synchronisation left, alike through both
  // nodes: zeros after the clearing, node 2's own bytes after the as-is declaration (node 1's
  // image, never written, reads zeros there).
  EXPECT_EQ(ImageBytes(mirror_.ImagePath(2), 0, own.size()),
            type == MirrorNodes::kClear ? std::vector<uint8_t>(own.size(), 0) : own);
  if (type == MirrorNodes::kClear) {
    EXPECT_EQ(ReadThrough(through_2.get(), 0, own.size()), std::vector<uint8_t>(own.size(), 0));
  }
  // A write through each node, read back through the other and found in both images; then
  // both nodes take writes to different ranges at once.
  struct Range {
    iscsi_context* writer;
    iscsi_context* reader;
    uint64_t first_block;
  };
  const size_t bytes = 256 * 1024;
  auto check = [&](const Range& range, const std::vector<uint8_t>& data) {
    EXPECT_TRUE(ReadThrough(range.reader, range.first_block, bytes) == data)
        << "block " << range.first_block << Output();
    for (size_t n = 1; n <= 2; ++n) {
      EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), range.first_block, bytes) == data)
          << "node " << n << "'s image at block " << range.first_block;
    }
  };
  const Range one_way{through_1.get(), through_2.get(), 2048};
  const Range other_way{through_2.get(), through_1.get(), 8192};
  for (const Range& range : {one_way, other_way}) {
    std::vector<uint8_t> data = RandomBytes(bytes, type + static_cast<uint32_t>(range.first_block));
    ASSERT_TRUE(WriteThrough(range.writer, range.first_block, data)) << Output();
    check(range, data);
  }
  const Range at_once[] = {{through_1.get(), through_2.get(), 12288},
                           {through_2.get(), through_1.get(), 16384}};
  std::vector<uint8_t> data[2] = {RandomBytes(bytes, 7), RandomBytes(bytes, 8)};
  bool written[2] = {false, false};
  {
    std::thread second([&] { written[1] = WriteThrough(at_once[1].writer, at_once[1].first_block, data[1]); });
    written[0] = WriteThrough(at_once[0].writer, at_once[0].first_block, data[0]);
    second.join();
  }
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(written[i]) << i << Output();
    check(at_once[i], data[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndTransports, InitialSynchronisationTest,
    ::testing::Values(SynchronisationCase{MirrorNodes::kClear, {"msinitiator", true}},
                      SynchronisationCase{MirrorNodes::kAsIs, {"msinitiator", true}},
                      SynchronisationCase{MirrorNodes::kClear, {"internal", false}},
                      SynchronisationCase{MirrorNodes::kAsIs, {"internal", false}}),
    [](const ::testing::TestParamInfo<SynchronisationCase>& c) {
      return std::string(c.param.type == MirrorNodes::kClear ? "Clear" : "AsIs") +
             (c.param.transport.through_initiator_service ? "InitiatorService" : "InitiatorLibrary");
    });

// libiscsi's reservation suites against the mirrored LUN through either node once both are in
// step: each reservation command goes through the reservation state of the node it reaches and
// is replayed at the other.
TEST_F(TwoNodeMirrorTest, TheReservationSuitesPassThroughEitherNode) {
  namespace conformance = storage_service::iscsi::conformance;
  std::string error;
  ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
      << error << Output();
  // A node reports itself in step a moment before it lets clients log in; the suites' first
  // login must not fall in that moment.
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << Output();
  // Each node as the first path, the other as the second initiator's.
  for (size_t n = 1; n <= 2; ++n) {
    const std::vector<std::string> paths{LunUrl(mirror_, n), LunUrl(mirror_, 3 - n)};
    for (const char* suite : {"PrinReadKeys", "PrinServiceactionRange", "PrinReportCapabilities",
                              "ProutRegister", "ProutReserve", "ProutClear", "ProutPreempt", "Reserve6"}) {
      EXPECT_TRUE(conformance::Passed(conformance::RunSuite(paths, suite))) << suite << " through node " << n;
    }
  }
  // The two nodes as the two paths of one LUN: a LUN reset through either path is reported by
  // a unit attention on both, the resetting path's session included.
  const std::vector<std::string> paths{LunUrl(mirror_, 1), LunUrl(mirror_, 2)};
  for (const char* suite : {"MultipathIO.Simple", "MultipathIO.Reset"}) {
    const conformance::SuiteRun run = conformance::RunSuite(paths, suite);
    EXPECT_TRUE(conformance::Passed(run)) << suite << ": " << run.output;
  }
}

// A registration made through node 1 holds through node 2: node 2 lists its key.
TEST_F(TwoNodeMirrorTest, ARegistrationThroughOneNodeHoldsThroughTheOther) {
  std::string error;
  ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
      << error << Output();
  IscsiContext through_1 = ServingSession(mirror_, 1, "iqn.2026-12.local.client-a");
  IscsiContext through_2 = ServingSession(mirror_, 2, "iqn.2026-12.local.client-b");
  ASSERT_TRUE(through_1);
  ASSERT_TRUE(through_2);
  constexpr uint64_t kKey = 0x1122334455667788;
  scsi_persistent_reserve_out_basic registration{};
  registration.service_action_reservation_key = kKey;
  scsi_task* registered = iscsi_persistent_reserve_out_sync(
      through_1.get(), 0, SCSI_PERSISTENT_RESERVE_REGISTER, 0, 0, &registration);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->status, SCSI_STATUS_GOOD);
  scsi_free_scsi_task(registered);
  scsi_task* keys =
      iscsi_persistent_reserve_in_sync(through_2.get(), 0, SCSI_PERSISTENT_RESERVE_READ_KEYS, 4096);
  ASSERT_NE(keys, nullptr);
  ASSERT_EQ(keys->status, SCSI_STATUS_GOOD);
  const auto* listed = static_cast<scsi_persistent_reserve_in_read_keys*>(scsi_datain_unmarshall(keys));
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->num_keys, 1);
  EXPECT_EQ(listed->keys[0], kKey);
  scsi_free_scsi_task(keys);
}

// The full-hash synchronisation's digest of a range whose count has both halves (0x0002 in CDB
// bytes 4-5, 0x0001 in bytes 14-15): 0x00010002 blocks of a 64 MiB device, the last of them
// written by a forwarded command first, digest equal to that of the same bytes of the image.
TEST(TwoNodeMirrorHashTest, TheDigestCoversBothHalvesOfTheCount) {
  MirrorNodes mirror(2);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(64, &error)) << error;
  ASSERT_TRUE(mirror.WaitLinked(std::chrono::seconds(60), &error)) << error;
  IscsiContext partner = PartnerSessionTo(mirror, 1, 2);
  ASSERT_TRUE(partner);
  constexpr uint32_t kBlocks = 0x00010002;
  const std::vector<uint8_t> last = RandomBytes(512, 83);
  ASSERT_EQ(SendControl(partner.get(), {COMMAND_HA_FORWARD_CLIENT_SCSI, 1, 0},
                        ForwardedCommand(Write10(kBlocks - 1), last))
                .status,
            SCSI_STATUS_GOOD);
  const ControlOutcome hash =
      SendControl(partner.get(), {COMMAND_HA_CALC_MD5_HASH, 1, 0}, {}, 16, kBlocks);
  ASSERT_EQ(hash.status, SCSI_STATUS_GOOD);
  ASSERT_EQ(hash.data.size(), 16u);
  os::Digest image(os::DigestKind::kMd5);
  const std::vector<uint8_t> stored = ImageBytes(mirror.ImagePath(1), 0, size_t{kBlocks} * 512);
  ASSERT_TRUE(std::equal(last.begin(), last.end(), stored.end() - 512));
  image.Update(stored.data(), stored.size());
  uint8_t expected[os::kMd5Size];
  ASSERT_TRUE(image.Final(expected));
  EXPECT_TRUE(std::equal(hash.data.begin(), hash.data.end(), expected));
}

}  // namespace
}  // namespace duplane::e2e
