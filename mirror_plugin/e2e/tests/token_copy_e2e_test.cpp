// The token copy offload on a mirrored LUN of two nodes: a token taken through one node copies
// its blocks through the other, a write into its blocks through either node makes it fail on
// both, and the zero token writes zeros.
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
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

constexpr uint64_t kImageMib = 8;
constexpr uint32_t kBlock = 512;

struct Outcome {
  int status = -1;  // -1: no answer
  int key = 0, asc = 0, ascq = 0;
  std::vector<uint8_t> data;
};

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// A THIRD-PARTY COPY OUT (`action`) with `list`, or a RECEIVE ROD TOKEN INFORMATION for 570 bytes.
Outcome CopyCommand(iscsi_context* client, uint8_t opcode, uint8_t action, uint32_t list_id,
                    std::vector<uint8_t> list) {
  std::vector<uint8_t> cdb(16, 0);
  cdb[0] = opcode;
  cdb[1] = action;
  const bool in = opcode == 0x84;
  if (in) {
    Put(cdb, 2, list_id, 4);
    Put(cdb, 10, 570, 4);
  } else {
    Put(cdb, 6, list_id, 4);
    Put(cdb, 10, list.size(), 4);
  }
  iscsi_data data{list.size(), list.data()};
  const ScsiTask task =
      RunToEnd(client,
               ScsiTask(scsi_create_task(16, cdb.data(), in ? SCSI_XFER_READ : SCSI_XFER_WRITE,
                                         in ? 570 : static_cast<int>(list.size()))),
               in ? nullptr : &data);
  Outcome outcome;
  if (task) {
    outcome.status = task->status;
    outcome.key = task->sense.key;
    outcome.asc = task->sense.ascq >> 8;
    outcome.ascq = task->sense.ascq & 0xFF;
    outcome.data.assign(task->datain.data, task->datain.data + task->datain.size);
  }
  return outcome;
}

Outcome Populate(iscsi_context* client, uint32_t id, uint64_t lba, uint32_t blocks) {
  std::vector<uint8_t> list(32, 0);
  Put(list, 0, 30, 2);
  Put(list, 14, 16, 2);
  Put(list, 16, lba, 8);
  Put(list, 24, blocks, 4);
  return CopyCommand(client, 0x83, 0x10, id, list);
}

// The token of the finished populate `id`, asked through `client`; empty when none came.
std::vector<uint8_t> TokenOf(iscsi_context* client, uint32_t id) {
  const Outcome info = CopyCommand(client, 0x84, 0x07, id, {});
  if (info.status != SCSI_STATUS_GOOD || info.data.size() < 570 || info.data[5] != 0x01) return {};
  return std::vector<uint8_t>(info.data.begin() + 58, info.data.begin() + 570);
}

Outcome WriteUsingToken(iscsi_context* client, uint32_t id, const std::vector<uint8_t>& token,
                        uint64_t lba, uint32_t blocks) {
  std::vector<uint8_t> list(552, 0);
  Put(list, 0, 550, 2);
  std::copy(token.begin(), token.end(), list.begin() + 16);
  Put(list, 534, 16, 2);
  Put(list, 536, lba, 8);
  Put(list, 544, blocks, 4);
  return CopyCommand(client, 0x83, 0x11, id, list);
}

std::vector<uint8_t> ZeroToken(uint64_t bytes) {
  std::vector<uint8_t> token(512, 0);
  Put(token, 0, 0xFFFF0001u, 4);
  Put(token, 6, 0x1F8, 2);
  Put(token, 48, bytes, 8);
  return token;
}

class TokenCopyTest : public ::testing::Test {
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

TEST_F(TokenCopyTest, ATokenOfOneNodeCopiesThroughTheOtherUntilItsBlocksAreWritten) {
  IscsiContext a = ServingSession(mirror_, 1, "iqn.2026-01.test:token-a");
  IscsiContext b = ServingSession(mirror_, 2, "iqn.2026-01.test:token-b");
  ASSERT_TRUE(a && b) << NodeLogs(mirror_);
  std::vector<uint8_t> data = RandomBytes(64 * kBlock, 91);
  ASSERT_TRUE(WriteThrough(a.get(), 1000, data));
  std::vector<uint8_t> more = RandomBytes(8 * kBlock, 92);
  ASSERT_TRUE(WriteThrough(a.get(), 2000, more));

  ASSERT_EQ(Populate(a.get(), 1, 1000, 64).status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  const std::vector<uint8_t> token = TokenOf(a.get(), 1);
  ASSERT_EQ(token.size(), 512u) << NodeLogs(mirror_);
  // The partner read the same blocks into a ROD of its own with the same token.
  EXPECT_EQ(TokenOf(b.get(), 1), token);
  const Outcome copied = WriteUsingToken(b.get(), 2, token, 5000, 64);
  ASSERT_EQ(copied.status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  for (iscsi_context* client : {a.get(), b.get()}) {
    EXPECT_EQ(ReadThrough(client, 5000, data.size()), data);
  }

  // A write into a token's blocks, through either node, ends it on both.
  ASSERT_EQ(Populate(b.get(), 3, 2000, 8).status, SCSI_STATUS_GOOD);
  const std::vector<uint8_t> second = TokenOf(b.get(), 3);
  ASSERT_EQ(second.size(), 512u);
  std::vector<uint8_t> one = RandomBytes(kBlock, 93);
  ASSERT_TRUE(WriteThrough(b.get(), 1010, one));
  ASSERT_TRUE(WriteThrough(a.get(), 2007, one));
  uint32_t id = 10;
  for (const auto* written : {&token, &second}) {
    for (iscsi_context* client : {a.get(), b.get()}) {
      const Outcome refused = WriteUsingToken(client, ++id, *written, 6000, 8);
      EXPECT_EQ(refused.status, SCSI_STATUS_CHECK_CONDITION);
      EXPECT_EQ(refused.key, SCSI_SENSE_ILLEGAL_REQUEST);
      EXPECT_EQ(refused.asc, 0x23);
      EXPECT_EQ(refused.ascq, 0x00);
    }
  }
  EXPECT_EQ(ReadThrough(a.get(), 6000, 8 * kBlock), std::vector<uint8_t>(8 * kBlock, 0));

  // The zero token needs no ROD on any node.
  ASSERT_EQ(WriteUsingToken(b.get(), 20, ZeroToken(16 * kBlock), 5000, 16).status, SCSI_STATUS_GOOD);
  for (iscsi_context* client : {a.get(), b.get()}) {
    EXPECT_EQ(ReadThrough(client, 5000, 16 * kBlock), std::vector<uint8_t>(16 * kBlock, 0));
    EXPECT_EQ(ReadThrough(client, 5016, kBlock),
              std::vector<uint8_t>(data.begin() + 16 * kBlock, data.begin() + 17 * kBlock));
  }
}

// Ranges that reach past the medium or wrap past 2^64 - 1 fail on both nodes, and nothing
// is written at the blocks a wrapped address would land on; a token altered in one byte is
// unknown to both nodes.
TEST_F(TokenCopyTest, RangesPastTheMediumFailAndAnAlteredTokenIsUnknownOnBothNodes) {
  IscsiContext a = ServingSession(mirror_, 1, "iqn.2026-01.test:token-edge-a");
  IscsiContext b = ServingSession(mirror_, 2, "iqn.2026-01.test:token-edge-b");
  ASSERT_TRUE(a && b) << NodeLogs(mirror_);
  constexpr uint64_t kBlocks = kImageMib * 1048576 / kBlock;
  std::vector<uint8_t> first = RandomBytes(4 * kBlock, 95);
  ASSERT_TRUE(WriteThrough(a.get(), 0, first));
  std::vector<uint8_t> last = RandomBytes(kBlock, 96);
  ASSERT_TRUE(WriteThrough(a.get(), kBlocks - 1, last));
  const struct {
    const char* what;
    uint64_t lba;
    uint32_t blocks;
  } ranges[] = {
      {"one block past the end", kBlocks - 1, 2},
      {"the last address", ~uint64_t{0}, 2},
      {"an address that wraps to 0", ~uint64_t{0} - 1, 4},
  };
  uint32_t id = 100;
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.what);
    for (iscsi_context* client : {a.get(), b.get()}) {
      const Outcome populate = Populate(client, ++id, r.lba, r.blocks);
      EXPECT_EQ(populate.status, SCSI_STATUS_CHECK_CONDITION);
      EXPECT_EQ(populate.key, SCSI_SENSE_ILLEGAL_REQUEST);
      EXPECT_EQ(populate.asc, 0x21);
      const Outcome zeros = WriteUsingToken(client, ++id, ZeroToken(r.blocks * kBlock), r.lba,
                                            r.blocks);
      // The write is not refused up front: it fails at the medium, having written nothing, which
      // both its answer and RRTI report.
      EXPECT_EQ(zeros.status, SCSI_STATUS_CHECK_CONDITION);
      EXPECT_EQ(zeros.key, 0x0A);
      EXPECT_EQ(zeros.asc, 0x0D);
      EXPECT_EQ(zeros.ascq, 0x04);
      const Outcome info = CopyCommand(client, 0x84, 0x07, id, {});
      ASSERT_GE(info.data.size(), 6u);
      EXPECT_EQ(info.data[5], 0x03);
    }
  }
  for (iscsi_context* client : {a.get(), b.get()}) {
    EXPECT_EQ(ReadThrough(client, 0, first.size()), first);
    EXPECT_EQ(ReadThrough(client, kBlocks - 1, kBlock), last);
  }

  ASSERT_EQ(Populate(a.get(), 200, 0, 4).status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  std::vector<uint8_t> token = TokenOf(a.get(), 200);
  ASSERT_EQ(token.size(), 512u);
  token[300] ^= 0x01;
  for (iscsi_context* client : {a.get(), b.get()}) {
    const Outcome altered = WriteUsingToken(client, ++id, token, 1000, 4);
    EXPECT_EQ(altered.status, SCSI_STATUS_CHECK_CONDITION);
    EXPECT_EQ(altered.key, SCSI_SENSE_ILLEGAL_REQUEST);
    EXPECT_EQ(altered.asc, 0x23);
    EXPECT_EQ(altered.ascq, 0x04);
  }
  EXPECT_EQ(ReadThrough(a.get(), 1000, 4 * kBlock), std::vector<uint8_t>(4 * kBlock, 0));
}

}  // namespace
}  // namespace duplane::e2e
