// EXTENDED COPY on a mirrored LUN of two nodes: a copy a client asks of one node lands on both,
// named by the LUN's own identification as a client finds it, and both nodes announce the copy
// offload on their INQUIRY pages.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kImageMib = 16;
constexpr uint32_t kBlock = 512;

class ExtendedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  MirrorNodes mirror_{2};
};

std::vector<uint8_t> Inquiry(iscsi_context* client, int evpd, int page, int length) {
  scsi_task* task = iscsi_inquiry_sync(client, 0, evpd, page, length);
  std::vector<uint8_t> data;
  if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
    data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  if (task != nullptr) scsi_free_scsi_task(task);
  return data;
}

// The identification CSCD descriptor of the LUN's first designator that fits one (at most 20
// bytes, naming the LUN itself), as a client builds it from the Device Identification page.
std::vector<uint8_t> OwnCscd(iscsi_context* client) {
  const std::vector<uint8_t> page = Inquiry(client, 1, 0x83, 255);
  std::vector<uint8_t> cscd(32, 0);
  for (size_t at = 4; at + 4 <= page.size();) {
    const size_t length = page[at + 3];
    if ((page[at + 1] & 0x30) == 0 && length <= 20 && at + 4 + length <= page.size()) {
      cscd[0] = 0xE4;
      std::copy(page.begin() + at, page.begin() + at + 4 + length, cscd.begin() + 4);
      cscd[30] = kBlock >> 8;  // the disk block length, bytes 29-31
      return cscd;
    }
    at += 4 + length;
  }
  return {};
}

TEST_F(ExtendedCopyTest, ACopyAskedOfOneNodeIsReadBackThroughBoth) {
  IscsiContext first = ServingSession(mirror_, 1, "iqn.2026-01.test:xcopy-a");
  IscsiContext second = ServingSession(mirror_, 2, "iqn.2026-01.test:xcopy-b");
  ASSERT_TRUE(first && second) << NodeLogs(mirror_);
  std::vector<uint8_t> data = RandomBytes(40 * kBlock, 77);
  ASSERT_TRUE(WriteThrough(first.get(), 1000, data));
  const std::vector<uint8_t> cscd = OwnCscd(second.get());
  ASSERT_FALSE(cscd.empty()) << "the LUN names itself by a designator of 20 bytes at most";
  // Through node 2, the LUN as CSCD 0 into its own device; through node 1, its own device both ends.
  ASSERT_EQ(ExtendedCopy(second.get(), CopyList({cscd}, 0, 0xFFFF, 40, 1000, 3000)),
            std::make_pair(int{SCSI_STATUS_GOOD}, 0))
      << NodeLogs(mirror_);
  ASSERT_EQ(ExtendedCopy(first.get(), CopyList({}, 0xFFFF, 0xFFFF, 20, 3010, 5000)),
            std::make_pair(int{SCSI_STATUS_GOOD}, 0));
  for (iscsi_context* client : {first.get(), second.get()}) {
    EXPECT_EQ(ReadThrough(client, 3000, data.size()), data);
    EXPECT_EQ(ReadThrough(client, 5000, 20 * kBlock),
              std::vector<uint8_t>(data.begin() + 10 * kBlock, data.begin() + 30 * kBlock));
  }
  // An unknown LUN is not reachable, and nothing is written.
  std::vector<uint8_t> stranger = cscd;
  stranger[8 + stranger[7] - 1] ^= 0xFF;
  EXPECT_EQ(ExtendedCopy(first.get(), CopyList({stranger}, 0, 0xFFFF, 1, 1000, 7000)),
            std::make_pair(int{SCSI_STATUS_CHECK_CONDITION}, int{SCSI_SENSE_ILLEGAL_REQUEST}));
  EXPECT_EQ(ReadThrough(second.get(), 7000, kBlock), std::vector<uint8_t>(kBlock, 0));
}

TEST_F(ExtendedCopyTest, BothNodesAnnounceTheCopyOffload) {
  for (const size_t node : {1u, 2u}) {
    IscsiContext client = ServingSession(mirror_, node, "iqn.2026-01.test:xcopy-page");
    ASSERT_TRUE(client) << NodeLogs(mirror_);
    const std::vector<uint8_t> standard = Inquiry(client.get(), 0, 0, 96);
    ASSERT_GE(standard.size(), 6u);
    EXPECT_NE(standard[5] & 0x08, 0) << "3PC through node " << node;
    const std::vector<uint8_t> pages = Inquiry(client.get(), 1, 0x00, 255);
    ASSERT_GE(pages.size(), 4u);
    EXPECT_NE(std::find(pages.begin() + 4, pages.end(), 0x8F), pages.end()) << "node " << node;
    const std::vector<uint8_t> page = Inquiry(client.get(), 1, 0x8F, 1024);
    ASSERT_GE(page.size(), 4u) << "node " << node;
    EXPECT_EQ(page[1], 0x8F);
    EXPECT_EQ(page.size(), 4u + (page[2] << 8 | page[3]));
    scsi_task* task = iscsi_receive_copy_results_sync(client.get(), 0, SCSI_COPY_RESULTS_OP_PARAMS, 0, 64);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->status, SCSI_STATUS_GOOD);
    EXPECT_EQ(task->datain.size, 46);
    scsi_free_scsi_task(task);
  }
}

}  // namespace
}  // namespace duplane::e2e
