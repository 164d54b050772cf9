/*
 * Feeds hand-built CDBs to DecodeBlockCommand and compares the decoded fields with literal values,
 * then checks WithinCapacity at its edges. The decoder takes the bytes alone and gives a result
 * that tests false for a CDB it refuses, so each test asserts the result before reading through
 * it. The tests share no state and run in any order.
 */
#include "platform/image_device/scsi/block_cdb.h"

#include <gtest/gtest.h>

#include <vector>

namespace image_device {
namespace {

struct DecodeCase {
  const char* what;
  std::vector<uint8_t> cdb;
  BlockOperation operation;
  uint64_t lba;
  uint64_t blocks;
  bool fua;
  // The top three bits of CDB byte 1: 0x68 is 011 01000, which gives protect 3 and, from bit 3,
  // FUA.
  uint8_t protect;
  // Bits 2 and 1 of byte 1, so 0x02 gives 1 and 0x06 gives 3.
  uint8_t byte_check;
};

TEST(BlockCdbTest, DecodesEveryFormWithItsFlags) {
  const DecodeCase cases[] = {
      {"READ(6) length 0 is 256", {0x08, 0x1F, 0xFF, 0xFE, 0x00, 0}, BlockOperation::kRead,
       0x1FFFFE, 256, false, 0, 0},
      {"WRITE(6) ignores the top LBA bits of byte 1", {0x0A, 0xE1, 0x00, 0x02, 0x05, 0},
       BlockOperation::kWrite, 0x10002, 5, false, 0, 0},
      {"READ(10) FUA and RDPROTECT", {0x28, 0x68, 0x01, 0x02, 0x03, 0x04, 0, 0x00, 0x10, 0},
       BlockOperation::kRead, 0x01020304, 16, true, 3, 0},
      {"WRITE(12)", {0xAA, 0x08, 0, 0, 0, 7, 0x00, 0x01, 0x00, 0x00, 0, 0},
       BlockOperation::kWrite, 7, 0x10000, true, 0, 0},
      {"READ(16) 64-bit LBA", {0x88, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0, 8, 0, 0},
       BlockOperation::kRead, 0x123456789ABCDEF0, 8, false, 0, 0},
      {"VERIFY(10) BYTCHK 1", {0x2F, 0x02, 0, 0, 0, 1, 0, 0, 2, 0}, BlockOperation::kVerify, 1, 2,
       false, 0, 1},
      {"VERIFY(16) BYTCHK 3", {0x8F, 0x06, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0},
       BlockOperation::kVerify, 9, 1, false, 0, 3},
      {"WRITE AND VERIFY(12)", {0xAE, 0x02, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0},
       BlockOperation::kWriteAndVerify, 3, 4, false, 0, 1},
      {"WRITE SAME(10)", {0x41, 0x00, 0, 0, 1, 0, 0, 0x01, 0x00, 0}, BlockOperation::kWriteSame,
       0x100, 0x100, false, 0, 0},
      {"SYNCHRONIZE CACHE(16) to the end", {0x91, 0x02, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0},
       BlockOperation::kSynchronizeCache, 5, 0, false, 0, 0},
  };
  for (const DecodeCase& c : cases) {
    auto command = DecodeBlockCommand(c.cdb);
    // A refused CDB ends the whole test here, before the dereferences below; the later rows then
    // go unchecked.
    ASSERT_TRUE(command) << c.what;
    EXPECT_EQ(command->operation, c.operation) << c.what;
    EXPECT_EQ(command->lba, c.lba) << c.what;
    EXPECT_EQ(command->blocks, c.blocks) << c.what;
    EXPECT_EQ(command->fua, c.fua) << c.what;
    EXPECT_EQ(command->protect, c.protect) << c.what;
    EXPECT_EQ(command->byte_check, c.byte_check) << c.what;
  }
}

TEST(BlockCdbTest, WriteSameFlagsAndImmediate) {
  // 0x19 sets three flags at once: 0x10 is ANCHOR, 0x08 UNMAP and 0x01 NDOB.
  auto same = DecodeBlockCommand(std::vector<uint8_t>{0x93, 0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->anchor);
  EXPECT_TRUE(same->unmap);
  EXPECT_TRUE(same->no_data_out);
  auto same10 = DecodeBlockCommand(std::vector<uint8_t>{0x41, 0x01, 0, 0, 0, 0, 0, 0, 1, 0});
  ASSERT_TRUE(same10);
  EXPECT_FALSE(same10->no_data_out) << "NDOB exists only in WRITE SAME(16)";
  auto sync = DecodeBlockCommand(std::vector<uint8_t>{0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(sync);
  EXPECT_TRUE(sync->immediate);
}

TEST(BlockCdbTest, RefusesOtherOpcodesAndShortCdbs) {
  EXPECT_FALSE(DecodeBlockCommand(std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
  // A READ(16) opcode with only 10 of its 16 bytes: the length has to be checked against the
  // opcode before the LBA and block count are read.
  EXPECT_FALSE(DecodeBlockCommand(std::vector<uint8_t>{0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(DecodeBlockCommand(std::vector<uint8_t>{}));
}

TEST(BlockCdbTest, CapacityCheckDoesNotOverflow) {
  struct {
    uint64_t lba, blocks, capacity;
    bool within;
  } cases[] = {
      {0, 0, 0, true},       {0, 8, 8, true},          {8, 0, 8, true},
      {9, 0, 8, false},      {7, 2, 8, false},         {UINT64_MAX, 1, 8, false},
      {1, UINT64_MAX, 8, false}, {0x80000000, 1, 0x80000000, false},
  };
  // Zero blocks at LBA 8 of 8 fit, but at LBA 9 they do not. UINT64_MAX + 1 wraps to 0, so a plain
  // lba + blocks <= capacity would wrongly accept that row.
  for (const auto& c : cases) {
    EXPECT_EQ(WithinCapacity(c.lba, c.blocks, c.capacity), c.within)
        << c.lba << "+" << c.blocks << " of " << c.capacity;
  }
}

}  // namespace
}  // namespace image_device
