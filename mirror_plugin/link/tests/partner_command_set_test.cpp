// The rules of the partner command set: which partner versions each command refuses, which
// command version each partner is sent, the channel orders and the failure patterns.
#include <gtest/gtest.h>

#include <vector>

#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_command_set.h"

namespace duplane {
namespace {

// Version 0 stands for a partner whose version is not known yet. The version request has to pass
// at 0, or the version could never be learned.
TEST(PartnerCommandSetTest, RefusedVersionsByCommand) {
  struct Case {
    uint8_t code;
    std::vector<uint32_t> refused;
    std::vector<uint32_t> sent;
  };
  // Versions do not rank by number. The client SCSI forward refuses 131 yet goes to 90 as well as
  // 132, and the snapshot metadata change refuses 133 yet goes to 102, so a plain "at least"
  // comparison would get these rows wrong. The tracker mount is the odd one at 0: it goes out
  // there but is refused at 88 to 100.
  const Case cases[] = {
      {COMMAND_HA_HB_PING, {0}, {88, 89, 135}},
      {COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, {}, {0, 88}},
      {COMMAND_HA_RESERVE_DISK_CAPACITY, {}, {0}},
      {COMMAND_HA_ADD_PARTNER_REQUEST, {0, 88}, {89, 97, 135}},
      {COMMAND_HA_KESTRIN_MOUNT, {0, 88, 89, 97, 98, 99}, {100, 135}},
      {COMMAND_HA_DIST_CAW_CONTROL, {0, 88, 89}, {97, 135}},
      {COMMAND_HA_CREATE_SNAPSHOT, {0, 88, 89, 97, 100}, {101, 128}},
      {COMMAND_HA_GET_SNAPSHOTS_LIST, {0, 50, 88, 100}, {101, 132}},
      {COMMAND_HA_DELETE_TARGET_DEVICES, {0, 88, 89, 97}, {98}},
      {COMMAND_HA_TRACKER_MOUNT, {88, 89, 97, 100}, {0, 101}},
      {COMMAND_HA_GET_VSS_INFO, {0, 101}, {128}},
      {COMMAND_HA_POPULATE_TOKEN_INIT, {0, 101, 128, 129}, {130}},
      {COMMAND_HA_COPY_ABORT_OPERATION, {128, 130}, {131}},
      {COMMAND_HA_FORWARD_CLIENT_SCSI, {0, 131}, {90, 132}},
      {COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, {0, 120, 133}, {134, 135}},
      {COMMAND_HA_GET_REPLICATION_STATS, {133}, {134}},
      {COMMAND_HA_CHANGE_SNAPSHOT_METADATA, {0, 101, 133}, {102, 134}},
  };
  for (const Case& c : cases) {
    for (uint32_t version : c.refused) {
      // The code is a uint8_t, which a stream would print as a character; int() makes the failure
      // message show its number.
      EXPECT_TRUE(IsRefusedByPartnerVersion(c.code, version)) << int(c.code) << " v" << version;
    }
    for (uint32_t version : c.sent) {
      EXPECT_FALSE(IsRefusedByPartnerVersion(c.code, version)) << int(c.code) << " v" << version;
    }
  }
  EXPECT_FALSE(HasVersionGate(COMMAND_HA_LOG_PAGES_COUNT));
  // A gate exists here although version 0 passes it, so passing at 0 doesn't mean that a command
  // has no gate.
  EXPECT_TRUE(HasVersionGate(COMMAND_HA_TRACKER_MOUNT));
}

// The version chosen here also sets the record's length: in the partner node's test a ping goes
// out as version 2 with 24 bytes and as version 3 with 28. A wrong choice makes the two sides
// disagree on the layout.
TEST(PartnerCommandSetTest, CommandVersionByPartnerVersion) {
  struct Case {
    uint8_t code;
    uint32_t partner;
    uint16_t version;
  };
  // Rows mostly come in pairs around a step, such as 132 and 133 for the compare-and-write
  // control. Partner 90 gets the highest ping and node information versions listed, above 98 and
  // 134, and 102 gets a higher snapshot version than 134.
  const Case cases[] = {
      {COMMAND_HA_HB_PING, 88, 1},  {COMMAND_HA_HB_PING, 98, 2},  {COMMAND_HA_HB_PING, 90, 3},
      {COMMAND_HA_HB_PING_SHUTDOWN, 97, 2},
      {COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, 100, 1},
      {COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, 101, 2},
      {COMMAND_HA_DIST_CRIT_SECTION_CMD, 89, 1}, {COMMAND_HA_DIST_CRIT_SECTION_CMD, 97, 2},
      {COMMAND_HA_ADD_PARTNER_REQUEST, 97, 1}, {COMMAND_HA_ADD_PARTNER_REQUEST, 129, 2},
      {COMMAND_HA_ADD_PARTNER_REQUEST, 102, 3},
      {COMMAND_HA_GET_PARTNER_NODE_INFO, 101, 1}, {COMMAND_HA_GET_PARTNER_NODE_INFO, 128, 2},
      {COMMAND_HA_GET_PARTNER_NODE_INFO, 131, 3}, {COMMAND_HA_GET_PARTNER_NODE_INFO, 133, 4},
      {COMMAND_HA_GET_PARTNER_NODE_INFO, 134, 5}, {COMMAND_HA_GET_PARTNER_NODE_INFO, 90, 6},
      {COMMAND_HA_DIST_CAW_CONTROL, 132, 1}, {COMMAND_HA_DIST_CAW_CONTROL, 133, 2},
      {COMMAND_HA_CREATE_SNAPSHOT, 134, 2}, {COMMAND_HA_CREATE_SNAPSHOT, 102, 3},
      {COMMAND_HA_GET_SNAPSHOTS_LIST, 133, 1}, {COMMAND_HA_GET_SNAPSHOTS_LIST, 134, 2},
      {COMMAND_HA_GET_ASYNC_TASK_STATUS, 129, 1}, {COMMAND_HA_GET_ASYNC_TASK_STATUS, 130, 2},
      {COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, 134, 1}, {COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, 135, 2},
      {COMMAND_HA_CLEAR, 135, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandVersionFor(c.code, c.partner), c.version) << int(c.code) << " v" << c.partner;
  }
}

TEST(PartnerCommandSetTest, FailurePatternsAndChannelOrders) {
  // The two buffers differ only in byte 2, which holds the sense key in this fixed format; the
  // remaining bytes are zero.
  const uint8_t not_ready[18] = {0x70, 0, 0x02};
  const uint8_t illegal[18] = {0x70, 0, 0x05};
  // A row sets either a transport error or a SCSI status, never both, so the table does not settle
  // which of them would win.
  struct Case {
    PartnerFailurePattern pattern;
    uint32_t transport;
    uint8_t status;
    const uint8_t* sense;
    uint32_t expected;
  };
  // The patterns differ in what they keep. For a transport error, kC, kD and kE hand on its code
  // (1460 stays 1460), while kA and kB turn 1168 into 1627. For a bad status, kB gives 1359, kC
  // 1287, and kA and kE 1627; kD reads the sense data, giving 21 for not_ready and 4320 for
  // illegal.
  const Case cases[] = {
      {PartnerFailurePattern::kA, 0, 0, nullptr, 0},
      {PartnerFailurePattern::kA, 1168, 0, nullptr, 1627},
      {PartnerFailurePattern::kA, 0, 2, nullptr, 1627},
      {PartnerFailurePattern::kB, 1168, 0, nullptr, 1627},
      {PartnerFailurePattern::kB, 0, 2, nullptr, 1359},
      {PartnerFailurePattern::kC, 1460, 0, nullptr, 1460},
      {PartnerFailurePattern::kC, 0, 8, nullptr, 1287},
      {PartnerFailurePattern::kD, 0, 2, not_ready, 21},
      {PartnerFailurePattern::kD, 0, 2, illegal, 4320},
      {PartnerFailurePattern::kD, 1627, 0, nullptr, 1627},
      {PartnerFailurePattern::kE, 31, 0, nullptr, 31},
      {PartnerFailurePattern::kE, 0, 2, nullptr, 1627},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapPartnerFailure(c.pattern, c.transport, c.status, c.sense), c.expected)
        << int(c.pattern) << " " << c.transport << " " << int(c.status);
  }
  // The synchronization request needs kD so its caller can tell a partner that is not ready (21)
  // from one that refuses the request (4320).
  EXPECT_EQ(FailurePatternOf(COMMAND_HA_SYNCHRONIZATION_REQUEST), PartnerFailurePattern::kD);
  EXPECT_EQ(FailurePatternOf(COMMAND_HA_LOG_PAGES_COUNT), PartnerFailurePattern::kC);
  EXPECT_EQ(FailurePatternOf(COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST), PartnerFailurePattern::kE);
  EXPECT_EQ(FailurePatternOf(COMMAND_HA_GET_ASYNC_TASK_STATUS), PartnerFailurePattern::kB);
  // With this order a bad status on the heartbeat channel is enough to try the synchronization
  // channel; a transport error isn't required.
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_HB_PING), PartnerChannelOrder::kHeartbeatThenSync);
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_ADD_PARTNER_REQUEST),
            PartnerChannelOrder::kHeartbeatThenSyncOnTransportError);
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_ABANDONED_NOTIFY), PartnerChannelOrder::kHeartbeatOrSync);
  // The version request runs the other way round: synchronization first, then heartbeat, even when
  // the first attempt was answered with a bad status.
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST),
            PartnerChannelOrder::kSyncThenHeartbeat);
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_GET_REPLICATION_STATS),
            PartnerChannelOrder::kSyncThenHeartbeatOnTransportError);
  EXPECT_EQ(ChannelOrderOf(COMMAND_HA_CLEAR), PartnerChannelOrder::kSync);
}

}  // namespace
}  // namespace duplane
