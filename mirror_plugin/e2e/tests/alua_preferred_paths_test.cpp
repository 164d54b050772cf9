// The ALUA preferred paths an administrator chose for a two-node mirror ("0,1": node 1's path
// optimized, node 2's not): REPORT TARGET PORT GROUPS gives the chosen states through each node,
// as the device information does; node 1 killed, node 2 reports its own path optimized once it
// has gone on alone, and node 1 back in step takes the preference back.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

constexpr int kOptimized = 0;
constexpr int kNonOptimized = 1;

std::vector<uint8_t> DataIn(iscsi_context* client, std::vector<uint8_t> cdb) {
  const ScsiTask task = RunToEnd(
      client, ScsiTask(scsi_create_task(static_cast<int>(cdb.size()), cdb.data(), SCSI_XFER_READ, 1024)));
  if (!storage_service::testing::EndedGood(task)) return {};
  return std::vector<uint8_t>(task->datain.data, task->datain.data + task->datain.size);
}

// The states REPORT TARGET PORT GROUPS gives, by group.
std::map<uint16_t, int> ReportedStates(iscsi_context* client) {
  const std::vector<uint8_t> data =
      DataIn(client, {0xA3, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00});
  std::map<uint16_t, int> states;
  for (size_t at = 4; at + 8 <= data.size(); at += 8 + 4u * data[at + 7]) {
    states[static_cast<uint16_t>(data[at + 2] << 8 | data[at + 3])] = data[at] & 0x0F;
  }
  return states;
}

// The target port group of the path, from its Device Identification page.
int OwnGroup(iscsi_context* client) {
  const std::vector<uint8_t> page = DataIn(client, {0x12, 0x01, 0x83, 0x04, 0x00, 0x00});
  for (size_t at = 4; at + 4 <= page.size(); at += 4u + page[at + 3]) {
    if ((page[at + 1] & 0x0F) == 5 && at + 8 <= page.size()) return page[at + 6] << 8 | page[at + 7];
  }
  return -1;
}

class AluaPreferredPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mirror_.SetPreferredPaths("0,1");
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(8, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  // Through node `n`: the states it reports, and the group of its own path in `*own`.
  std::map<uint16_t, int> ThroughNode(size_t n, int* own) {
    IscsiContext client = ServingSession(mirror_, n, "iqn.2026-12.local.lumivane:alua-" + std::to_string(n));
    EXPECT_TRUE(client) << NodeLogs(mirror_);
    if (!client) return {};
    *own = OwnGroup(client.get());
    return ReportedStates(client.get());
  }
  // Both nodes report node 1's path optimized and node 2's not, in REPORT TARGET PORT GROUPS
  // and in their descriptions.
  void ExpectTheChosenStates() {
    int group_1 = -1, group_2 = -1;
    const std::map<uint16_t, int> at_1 = ThroughNode(1, &group_1);
    const std::map<uint16_t, int> at_2 = ThroughNode(2, &group_2);
    ASSERT_NE(group_1, -1);
    ASSERT_NE(group_2, -1);
    ASSERT_NE(group_1, group_2);
    const std::map<uint16_t, int> chosen = {{static_cast<uint16_t>(group_1), kOptimized},
                                            {static_cast<uint16_t>(group_2), kNonOptimized}};
    EXPECT_EQ(at_1, chosen);
    EXPECT_EQ(at_2, chosen);
    EXPECT_EQ(mirror_.DescriptionValue(1, "ha_alua_group_node_state"), "0");
    EXPECT_EQ(mirror_.DescriptionValue(2, "ha_alua_group_node_state"), "1");
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(AluaPreferredPathsTest, TheChosenStatesAreReportedThroughEachNodeAndFollowAFailover) {
  ASSERT_NO_FATAL_FAILURE(ExpectTheChosenStates());

  mirror_.nodes().Kill(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (mirror_.DescriptionValue(2, "ha_partner_node1_sync_status") == "1") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
  }
  int group_2 = -1;
  const std::map<uint16_t, int> alone = ThroughNode(2, &group_2);
  ASSERT_TRUE(alone.contains(static_cast<uint16_t>(group_2)));
  EXPECT_EQ(alone.at(static_cast<uint16_t>(group_2)), kOptimized) << "the survivor takes the optimized path";
  EXPECT_EQ(mirror_.DescriptionValue(2, "ha_alua_group_node_state"), "0");

  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error;
  ExpectTheChosenStates();
}

}  // namespace
}  // namespace duplane::e2e
