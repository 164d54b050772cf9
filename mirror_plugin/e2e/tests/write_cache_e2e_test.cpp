// The mirrored device's write cache through real nodes and libiscsi: WCE of the Caching mode page
// reported alike through either node, changed through one for both and kept across a restart;
// SYNCHRONIZE CACHE and writes with FUA answered GOOD in both modes; and the durability table:
// with the cache on, a node killed (kill -9) under writes loses nothing that was acknowledged,
// read back through the survivor at once where it serves alone, and through every portal once
// the node is back in step.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

constexpr char kCacheInitiator[] = "iqn.2026-12.local.lumivane:write-cache";
constexpr std::chrono::seconds kCacheStepLimit{120};

// Byte 2 of the Caching page as MODE SENSE(6) reports it through `client` (`page_control` 0
// current, 1 changeable); -1 when the command fails.
int CachingByte(iscsi_context* client, int page_control) {
  scsi_task* task = iscsi_modesense6_sync(
      client, 0, 1, page_control == 1 ? SCSI_MODESENSE_PC_CHANGEABLE : SCSI_MODESENSE_PC_CURRENT,
      0x08, 0, 255);
  if (task == nullptr) return -1;
  const int byte = task->status == SCSI_STATUS_GOOD && task->datain.size >= 4 + 3
                       ? task->datain.data[4 + 2]
                       : -1;
  scsi_free_scsi_task(task);
  return byte;
}

// SYNCHRONIZE CACHE(10) of the whole medium through `client`: its SCSI status.
int SynchronizeCache(iscsi_context* client) {
  scsi_task* task = iscsi_synchronizecache10_sync(client, 0, 0, 0, 0, 0);
  const int status = task != nullptr ? task->status : -1;
  if (task != nullptr) scsi_free_scsi_task(task);
  return status;
}

// WRITE(10) with FUA of `data` at `lba` through `client`: its SCSI status.
int WriteWithFua(iscsi_context* client, uint32_t lba, std::vector<uint8_t>& data) {
  scsi_task* task = iscsi_write10_sync(client, 0, lba, data.data(), uint32_t(data.size()), 512, 0,
                                       0, /*fua=*/1, 0, 0);
  const int status = task != nullptr ? task->status : -1;
  if (task != nullptr) scsi_free_scsi_task(task);
  return status;
}

class WriteCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kCacheStepLimit, &error))
        << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing(kCacheStepLimit, &error)) << error << NodeLogs(mirror_);
  }
  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(WriteCacheTest, TheCacheIsOneSettingOfTheDeviceThroughEitherNodeAndKeptInTheHeader) {
  IscsiContext one = ServingSession(mirror_, 1, kCacheInitiator);
  IscsiContext two = ServingSession(mirror_, 2, kCacheInitiator);
  ASSERT_TRUE(one && two) << NodeLogs(mirror_);
  // Off at first, as the device wrote through before it had a cache; changeable through both.
  for (iscsi_context* client : {one.get(), two.get()}) {
    EXPECT_EQ(CachingByte(client, 0) & 0x04, 0);
    EXPECT_EQ(CachingByte(client, 1) & 0x04, 0x04);
  }
  for (const bool on : {true, false, true}) {
    ASSERT_EQ(SelectWriteCache(one.get(), on), SCSI_STATUS_GOOD) << NodeLogs(mirror_);
    for (iscsi_context* client : {one.get(), two.get()}) {
      EXPECT_EQ(CachingByte(client, 0) & 0x04, on ? 0x04 : 0) << "WCE " << on;
      // Both modes answer SYNCHRONIZE CACHE and FUA, and what was written reads back through
      // the other node.
      EXPECT_EQ(SynchronizeCache(client), SCSI_STATUS_GOOD) << NodeLogs(mirror_);
      std::vector<uint8_t> data = RandomBytes(4096, on ? 1 : 2);
      ASSERT_EQ(WriteWithFua(client, 64, data), SCSI_STATUS_GOOD) << NodeLogs(mirror_);
      iscsi_context* other = client == one.get() ? two.get() : one.get();
      EXPECT_EQ(ReadThrough(other, 64, data.size()), data);
    }
  }
  // A bit of the page that does not change is refused, and changes nothing.
  std::vector<uint8_t> list(4 + 20, 0);
  list[4] = 0x08;
  list[5] = 0x12;
  list[6] = 0x01;  // RCD
  uint8_t cdb[6] = {0x15, 0x10, 0, 0, uint8_t(list.size()), 0};
  iscsi_data data{list.size(), list.data()};
  const ScsiTask refused = RunToEnd(
      two.get(), ScsiTask(scsi_create_task(sizeof cdb, cdb, SCSI_XFER_WRITE, uint32_t(list.size()))),
      &data);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->status, SCSI_STATUS_CHECK_CONDITION);
  EXPECT_EQ(refused->sense.key, SCSI_SENSE_ILLEGAL_REQUEST);
  EXPECT_EQ(CachingByte(one.get(), 0) & 0x04, 0x04);
  one.reset();
  two.reset();

  // Each node keeps the setting in its header: a node stopped and started again caches still.
  std::string error;
  mirror_.nodes().Stop(2);
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(kCacheStepLimit, &error)) << error << NodeLogs(mirror_);
  IscsiContext again = ServingSession(mirror_, 2, kCacheInitiator);
  ASSERT_TRUE(again) << NodeLogs(mirror_);
  EXPECT_EQ(CachingByte(again.get(), 0) & 0x04, 0x04);
}

// The durability table with the cache on: either node killed under writes through node 1, a
// SYNCHRONIZE CACHE acknowledged through the other node before the kill. Node 1 killed leaves
// node 2 out of service until node 1 is back (two nodes without a witness cannot tell a death
// from a cut, and the first node goes on); node 2 killed leaves node 1 taking writes alone, and
// node 1 reads back every write acknowledged before and after the kill there and then.
// Once the killed node is back in step, every acknowledged write reads back through both
// portals.
TEST_F(WriteCacheTest, AKilledNodeLosesNoAcknowledgedWriteWithTheCacheOn) {
  for (const size_t killed : {size_t{2}, size_t{1}}) {
    SCOPED_TRACE("node " + std::to_string(killed) + " killed");
    const size_t other = killed == 1 ? 2 : 1;
    {
      IscsiContext client = ServingSession(mirror_, other, kCacheInitiator);
      ASSERT_TRUE(client) << NodeLogs(mirror_);
      ASSERT_EQ(SelectWriteCache(client.get(), true), SCSI_STATUS_GOOD) << NodeLogs(mirror_);
    }
    VerifyingWriter writer(mirror_, 1);
    writer.Start();
    ASSERT_TRUE(writer.WaitForAcknowledged(VerifyingWriter::kSlots, kCacheStepLimit))
        << NodeLogs(mirror_);
    {
      IscsiContext client = ServingSession(mirror_, other, kCacheInitiator);
      ASSERT_TRUE(client);
      EXPECT_EQ(SynchronizeCache(client.get()), SCSI_STATUS_GOOD) << NodeLogs(mirror_);
    }
    ASSERT_TRUE(writer.WaitForAcknowledged(VerifyingWriter::kSlots / 2, kCacheStepLimit));
    mirror_.nodes().Kill(killed);
    if (killed == 2) {
      ASSERT_TRUE(writer.WaitForAcknowledged(VerifyingWriter::kSlots / 2, kCacheStepLimit))
          << NodeLogs(mirror_);
      // The survivor alone, at once: it holds every write acknowledged through either node.
      writer.Stop();
      EXPECT_EQ(writer.Verify(other), "") << "the survivor, node " << other;
      writer.Start();
    }
    std::string error;
    ASSERT_TRUE(mirror_.Restart(killed, &error)) << error;
    ASSERT_TRUE(mirror_.WaitInStep(kCacheStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing(kCacheStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_TRUE(writer.WaitForAcknowledged(VerifyingWriter::kSlots / 2, kCacheStepLimit))
        << NodeLogs(mirror_);
    writer.Stop();
    for (size_t n = 1; n <= 2; ++n) EXPECT_EQ(writer.Verify(n), "") << "node " << n;
  }
}

}  // namespace
}  // namespace duplane::e2e
