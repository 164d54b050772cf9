// COMPARE AND WRITE on a mirrored LUN of two nodes: clients of both nodes racing on one block
// are served one after the other across the mirror, and a node that comes back takes over the
// block locks its partner holds before it serves.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kCawImageMib = 16;
constexpr uint32_t kCawBlock = 512;
constexpr uint64_t kRacedBlock = 100;

class CompareAndWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kCawImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  MirrorNodes mirror_{2};
};

// COMPARE AND WRITE of one block: the SCSI status, -1 when nothing came back, and the sense key.
struct Outcome {
  int status = -1;
  int key = 0;
};

Outcome CompareAndWrite(iscsi_context* client, uint8_t expected, uint8_t replacement) {
  std::vector<uint8_t> data(2 * kCawBlock, expected);
  std::fill(data.begin() + kCawBlock, data.end(), replacement);
  scsi_task* task = iscsi_compareandwrite_sync(client, 0, kRacedBlock, data.data(),
                                               static_cast<uint32_t>(data.size()), kCawBlock, 0, 0,
                                               0, 0, 0);
  Outcome outcome;
  if (task == nullptr) return outcome;
  outcome.status = task->status;
  outcome.key = task->sense.key;
  scsi_free_scsi_task(task);
  return outcome;
}

// Each round both clients expect the block's current value and put in a value of their own at
// the same moment: exactly one of them finds its expectation met, the other meets the winner's
// value, and both nodes read the winner's block.
TEST_F(CompareAndWriteTest, ClientsOfBothNodesOnOneBlockAreServedOneAfterTheOther) {
  IscsiContext first = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:caw-1");
  IscsiContext second = ServingSession(mirror_, 2, "iqn.2026-12.local.lumivane:caw-2");
  ASSERT_TRUE(first && second) << NodeLogs(mirror_);
  std::vector<uint8_t> zeros(kCawBlock, 0);
  ASSERT_TRUE(WriteThrough(first.get(), kRacedBlock, zeros));
  uint8_t current = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint8_t mine[2] = {static_cast<uint8_t>(2 * round + 1), static_cast<uint8_t>(2 * round + 2)};
    Outcome outcomes[2];
    std::latch start(2);
    std::thread racer([&] {
      start.arrive_and_wait();
      outcomes[1] = CompareAndWrite(second.get(), current, mine[1]);
    });
    start.arrive_and_wait();
    outcomes[0] = CompareAndWrite(first.get(), current, mine[0]);
    racer.join();
    int winners = 0;
    uint8_t winner_value = current;
    for (int k = 0; k < 2; ++k) {
      if (outcomes[k].status == SCSI_STATUS_GOOD) {
        ++winners;
        winner_value = mine[k];
      } else {
        EXPECT_EQ(outcomes[k].status, SCSI_STATUS_CHECK_CONDITION);
        EXPECT_EQ(outcomes[k].key, SCSI_SENSE_MISCOMPARE);
      }
    }
    ASSERT_EQ(winners, 1) << NodeLogs(mirror_);
    const std::vector<uint8_t> expected(kCawBlock, winner_value);
    EXPECT_EQ(ReadThrough(first.get(), kRacedBlock, kCawBlock), expected);
    EXPECT_EQ(ReadThrough(second.get(), kRacedBlock, kCawBlock), expected);
    current = winner_value;
  }
}

// Node 1 holds a block lock that node 2 announced and never left; node 2 goes and comes back,
// and before it serves it has taken node 1's block locks over: its own list, exported to a
// partner that asks, holds the block.
TEST_F(CompareAndWriteTest, ANodeThatComesBackTakesOverTheBlockLocksItsPartnerHolds) {
  LockedBlockGuid block;
  block.data1 = 0x11223344;
  block.data2 = 0x5566;
  block.data3 = 0x7788;
  for (uint8_t k = 0; k < 8; ++k) block.data4[k] = static_cast<uint8_t>(0xA0 + k);
  {
    IscsiContext as_node_2 = PartnerSessionTo(mirror_, 1, 2);
    ASSERT_TRUE(as_node_2);
    const std::vector<uint8_t> add = EncodeCawRecord(2, 1, block, 500, 4);
    ASSERT_EQ(SendControl(as_node_2.get(), {COMMAND_HA_DIST_CAW_CONTROL, 2, 0}, add).status,
              SCSI_STATUS_GOOD);
  }
  ASSERT_EQ(mirror_.nodes().node(2).process.Stop(SIGTERM), 0);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(ServingSession(mirror_, 2, "iqn.2026-12.local.lumivane:caw-1")) << NodeLogs(mirror_);

  IscsiContext as_node_1 = PartnerSessionTo(mirror_, 2, 1);
  ASSERT_TRUE(as_node_1);
  const ControlOutcome state =
      SendControl(as_node_1.get(), {COMMAND_HA_IMPORT_VAAI_CAW_REQUEST, 1, 0}, {}, 0x40000);
  ASSERT_EQ(state.status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  ASSERT_GE(state.data.size(), 36u);
  EXPECT_EQ(state.data[0], 1);  // one block
  const uint8_t* record = state.data.data() + 4;
  EXPECT_EQ(record[0] | record[1] << 8, 500);  // its start sector
  EXPECT_EQ(record[8], 4);                      // and sectors
  EXPECT_EQ(record[16], 0x44);                  // Data1 of its GUID, little-endian
  EXPECT_EQ(record[31], 0xA7);                  // the last byte of Data4
}

}  // namespace
}  // namespace duplane::e2e
