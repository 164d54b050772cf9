// The clients' commands on a mirrored device over the real image-file device, by tables of
// command records: the data path's ranges and counts, UNMAP's parameter lists and its GOOD held
// through a count-out without holding a thread, the reset with the service's abort of the other
// sessions' tasks, and the information commands' answers merged over the synchronous partners.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"

namespace duplane::testing {
namespace {

constexpr char kPartner[] = "iqn.2026-12.local.lumivane:node-b";
constexpr char kClient[] = "iqn.2026-12.local.lumivane:client";
constexpr uint64_t kBlocks = 2048;  // the 1 MiB image in 512-byte blocks

std::vector<uint8_t> Cdb10(uint8_t opcode, uint32_t lba, uint16_t blocks) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = opcode;
  PutBigEndian(cdb.data() + 2, lba, 4);
  PutBigEndian(cdb.data() + 7, blocks, 2);
  return cdb;
}

std::vector<uint8_t> Cdb16(uint8_t opcode, uint64_t lba, uint32_t blocks) {
  std::vector<uint8_t> cdb(16, 0);
  cdb[0] = opcode;
  PutBigEndian(cdb.data() + 2, lba, 8);
  PutBigEndian(cdb.data() + 10, blocks, 4);
  return cdb;
}

// An UNMAP parameter list: UNMAP data length, descriptor data length, then descriptors.
std::vector<uint8_t> UnmapList(uint16_t data_length, uint16_t descriptors_length,
                               std::vector<std::pair<uint64_t, uint32_t>> ranges) {
  std::vector<uint8_t> list(8 + 16 * ranges.size(), 0);
  PutBigEndian(list.data(), data_length, 2);
  PutBigEndian(list.data() + 2, descriptors_length, 2);
  for (size_t i = 0; i < ranges.size(); ++i) {
    PutBigEndian(list.data() + 8 + 16 * i, ranges[i].first, 8);
    PutBigEndian(list.data() + 16 + 16 * i, ranges[i].second, 4);
  }
  return list;
}

std::vector<uint8_t> UnmapCdb(uint16_t list_length, bool anchor = false) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x42;
  cdb[1] = anchor ? 1 : 0;
  PutBigEndian(cdb.data() + 7, list_length, 2);
  return cdb;
}

PartnerScsiParams Params(uint32_t thin, uint32_t zeros, uint32_t max_lba = 0) {
  PartnerScsiParams params;
  params.valid = 1;
  params.thin_provisioning = thin;
  params.read_zeros = zeros;
  params.max_unmap_lba_count = max_lba;
  return params;
}

class ClientHandlersTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", kBlocks * 512));
    ASSERT_EQ(device_.BindStorage("disk"), 0u);
    device_.SetGeometry(kBlocks, 512, 512);
    device_.SetOwnScsiParams(Params(1, 1, 0x8000));
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : logger_.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  CaptureLogger logger_;
  ScopedServiceLogger logger_override_{&logger_};
  DispatchDevice device_;
};

// `cdb` with `bits` in byte 1 (RDPROTECT, WRPROTECT or VRPROTECT are its bits 5-7).
std::vector<uint8_t> WithByte1(std::vector<uint8_t> cdb, uint8_t bits) {
  cdb[1] = bits;
  return cdb;
}

struct CommandCase {
  const char* what;
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;  // data out
  uint32_t length;            // buffer of a data-in command
  uint8_t status, key, asc;
  uint32_t transfer;
};

void Expect(CHADevice& device, TestSession* session, const CommandCase& c) {
  const Completed done = Dispatch(device, session, c.cdb, c.data, c.length);
  EXPECT_EQ(done.dispatched, 0u) << c.what;
  EXPECT_EQ(done.scsi_status, c.status) << c.what;
  EXPECT_EQ(done.key, c.key) << c.what;
  EXPECT_EQ(done.asc, c.asc) << c.what;
  EXPECT_EQ(done.transfer, c.transfer) << c.what;
}

TEST_F(ClientHandlersTest, ReadsAndWritesByTheirRangesAndCounts) {
  const std::vector<uint8_t> pattern(256 * 512, 0x5A);
  const std::vector<uint8_t> write6_all = {0x0A, 0, 0, 0, 0, 0};  // 256 blocks at 0
  const std::vector<uint8_t> read6_all = {0x08, 0, 0, 0, 0, 0};
  const CommandCase cases[] = {
      {"WRITE(6) with count 0 moves 256 blocks", write6_all, pattern, 0, 0x00, 0, 0, 131072},
      {"READ(6) with count 0 moves 256 blocks", read6_all, {}, 131072, 0x00, 0, 0, 131072},
      {"the last block", Cdb10(0x28, kBlocks - 1, 1), {}, 512, 0x00, 0, 0, 512},
      {"one block past the end", Cdb10(0x28, kBlocks, 1), {}, 512, 0x02, 5, 0x21, 0},
      {"a write that runs past the end", Cdb10(0x2A, kBlocks - 1, 2),
       std::vector<uint8_t>(1024, 1), 0, 0x02, 5, 0x21, 0},
      {"an address that wraps", Cdb16(0x88, ~uint64_t{0}, 2), {}, 1024, 0x02, 5, 0x21, 0},
      {"WRITE(16) of the last block", Cdb16(0x8A, kBlocks - 1, 1), std::vector<uint8_t>(512, 2),
       0, 0x00, 0, 0, 512},
      {"a write of no blocks", Cdb10(0x2A, 0, 0), {}, 0, 0x00, 0, 0, 0},
      {"SYNCHRONIZE CACHE(10)", {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0, 0x00, 0, 0, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  // The 256 blocks arrived, and the refused writes changed nothing.
  const Completed read = Dispatch(device_, nullptr, Cdb10(0x28, 0, 256), {}, 131072);
  EXPECT_EQ(read.data, pattern);
}

// WRITE SAME(10) and (16) write their one block over the range, up to the last block, in
// writes of their own that span more than one piece; a count of 0 writes to the last block, as
// the Block Limits page's WSNZ (off) says. What they do not take changes nothing: more than the
// 16384 blocks the page announces, a range past the end, any option.
TEST_F(ClientHandlersTest, WriteSameWritesItsBlockOverTheRangeAndRefusesWhatItDoesNotTake) {
  const std::vector<uint8_t> block(512, 0xA5);
  auto write_same = [](uint8_t flags, uint32_t lba, uint16_t blocks) {
    std::vector<uint8_t> cdb = Cdb10(0x41, lba, blocks);
    cdb[1] = flags;
    return cdb;
  };
  auto write_same16 = [](uint8_t flags, uint64_t lba, uint32_t blocks) {
    std::vector<uint8_t> cdb = Cdb16(0x93, lba, blocks);
    cdb[1] = flags;
    return cdb;
  };
  const CommandCase cases[] = {
      {"600 blocks from block 10", write_same(0, 10, 600), block, 0, 0x00, 0, 0, 512},
      {"(16) 4 blocks to the last block", write_same16(0, kBlocks - 4, 4), block, 0, 0x00, 0, 0, 512},
      {"0 blocks: block 2000 to the last", write_same(0, 2000, 0), block, 0, 0x00, 0, 0, 512},
      {"0 blocks past the end", write_same(0, kBlocks, 0), block, 0, 0x02, 5, 0x21, 0},
      {"(16) 0 blocks past the end", write_same16(0, kBlocks + 1, 0), block, 0, 0x02, 5, 0x21, 0},
      {"(16) 0 blocks at 2^63", write_same16(0, uint64_t{1} << 63, 0), block, 0, 0x02, 5, 0x21, 0},
      {"16384 blocks: taken, beyond this device", write_same(0, 1000, 16384), block, 0, 0x02, 5,
       0x21, 0},
      {"16385 blocks", write_same(0, 1000, 16385), block, 0, 0x02, 5, 0x24, 0},
      {"(16) 16385 blocks", write_same16(0, 1000, 16385), block, 0, 0x02, 5, 0x24, 0},
      {"a range past the end", write_same(0, kBlocks - 1, 2), block, 0, 0x02, 5, 0x21, 0},
      {"UNMAP", write_same(0x08, 700, 1), block, 0, 0x02, 5, 0x24, 0},
      {"ANCHOR", write_same(0x10, 700, 1), block, 0, 0x02, 5, 0x24, 0},
      {"WRPROTECT", write_same(0x20, 700, 1), block, 0, 0x02, 5, 0x24, 0},
      {"(16) NDOB", write_same16(0x01, 700, 1), block, 0, 0x02, 5, 0x24, 0},
      {"(16) UNMAP", write_same16(0x08, 700, 1), block, 0, 0x02, 5, 0x24, 0},
      {"two blocks of data", write_same(0, 700, 1), std::vector<uint8_t>(1024, 0xA5), 0, 0x02, 5,
       0x1A, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  auto all_of = [](const std::vector<uint8_t>& data, size_t from, size_t to, uint8_t value) {
    return std::all_of(data.begin() + from, data.begin() + to, [value](uint8_t b) { return b == value; });
  };
  const Completed range = Dispatch(device_, nullptr, Cdb10(0x28, 9, 602), {}, 602 * 512);
  ASSERT_EQ(range.data.size(), 602u * 512);
  EXPECT_TRUE(all_of(range.data, 0, 512, 0));
  EXPECT_TRUE(all_of(range.data, 512, 601 * 512, 0xA5));
  EXPECT_TRUE(all_of(range.data, 601 * 512, 602 * 512, 0));
  // 1999 untouched, 2000 to the last written.
  const Completed tail = Dispatch(device_, nullptr, Cdb10(0x28, 1999, kBlocks - 1999), {}, (kBlocks - 1999) * 512);
  ASSERT_EQ(tail.data.size(), (kBlocks - 1999) * 512);
  EXPECT_TRUE(all_of(tail.data, 0, 512, 0));
  EXPECT_TRUE(all_of(tail.data, 512, tail.data.size(), 0xA5));
  const Completed untouched = Dispatch(device_, nullptr, Cdb10(0x28, 612, 1387), {}, 1387 * 512);
  ASSERT_EQ(untouched.data.size(), 1387u * 512);
  EXPECT_TRUE(all_of(untouched.data, 0, untouched.data.size(), 0));
  const Completed limits = Dispatch(device_, nullptr, {0x12, 1, 0xB0, 0, 64, 0}, {}, 64);
  ASSERT_EQ(limits.transfer, 64u);
  EXPECT_EQ(limits.data[4] & 0x01, 0x00) << "WSNZ";
  // On a device of more blocks, a count of 0 that reaches more than the limit is refused.
  device_.SetGeometry(20000, 512, 512);
  Expect(device_, nullptr,
         {"0 blocks, 20000 to the end", write_same(0, 0, 0), block, 0, 0x02, 5, 0x24, 0});
  EXPECT_EQ(BigEndian(limits.data.data() + 36, 8), 16384u) << "MAXIMUM WRITE SAME LENGTH";
}

// The block commands of 12 bytes and WRITE AND VERIFY(16) carry their ranges to the data path
// as their 10- and 16-byte forms do; ORWRITE ORs its data into the blocks; PRE-FETCH checks
// its range and moves nothing.
TEST_F(ClientHandlersTest, TheOtherFormsOfTheBlockCommandsReachTheSameBlocks) {
  auto cdb12 = [](uint8_t opcode, uint32_t lba, uint32_t blocks) {
    std::vector<uint8_t> cdb(12, 0);
    cdb[0] = opcode;
    PutBigEndian(cdb.data() + 2, lba, 4);
    PutBigEndian(cdb.data() + 6, blocks, 4);
    return cdb;
  };
  std::vector<uint8_t> halves(2 * 512, 0x0F);
  std::fill(halves.begin() + 512, halves.end(), 0x30);
  const CommandCase cases[] = {
      {"WRITE(12) of two blocks", cdb12(0xAA, 100, 2), std::vector<uint8_t>(1024, 0x0F), 0, 0x00, 0, 0, 1024},
      {"WRITE AND VERIFY(12)", cdb12(0xAE, 102, 1), std::vector<uint8_t>(512, 0x0F), 0, 0x00, 0, 0, 512},
      {"WRITE AND VERIFY(16)", Cdb16(0x8E, 103, 1), std::vector<uint8_t>(512, 0x0F), 0, 0x00, 0, 0, 512},
      {"ORWRITE of blocks 101 and 102", Cdb16(0x8B, 101, 2), std::vector<uint8_t>(1024, 0xF0), 0, 0x00, 0, 0, 1024},
      {"ORWRITE of no blocks", Cdb16(0x8B, 101, 0), {}, 0, 0x00, 0, 0, 0},
      {"ORWRITE past the end", Cdb16(0x8B, kBlocks - 1, 2), std::vector<uint8_t>(1024, 1), 0, 0x02, 5, 0x21, 0},
      {"ORWRITE, ORPROTECT 1", WithByte1(Cdb16(0x8B, 101, 1), 0x20), std::vector<uint8_t>(512, 1), 0,
       0x02, 5, 0x24, 0},
      {"WRITE(12), WRPROTECT 1", WithByte1(cdb12(0xAA, 100, 1), 0x20), std::vector<uint8_t>(512, 1), 0,
       0x02, 5, 0x24, 0},
      {"WRITE(12) past the end", cdb12(0xAA, kBlocks, 1), std::vector<uint8_t>(512, 1), 0, 0x02, 5, 0x21, 0},
      {"READ(12) of the last block", cdb12(0xA8, kBlocks - 1, 1), {}, 512, 0x00, 0, 0, 512},
      {"READ(12), RDPROTECT 1", WithByte1(cdb12(0xA8, 0, 1), 0x20), {}, 512, 0x02, 5, 0x24, 0},
      {"VERIFY(12) with BYTCHK", WithByte1(cdb12(0xAF, 103, 1), 0x02), std::vector<uint8_t>(512, 0x0F), 0,
       0x00, 0, 0, 512},
      {"VERIFY(12) past the end", cdb12(0xAF, kBlocks, 1), {}, 0, 0x02, 5, 0x21, 0},
      {"PRE-FETCH(10)", Cdb10(0x34, 0, 16), {}, 0, 0x00, 0, 0, 0},
      {"PRE-FETCH(16) to the last block", Cdb16(0x90, kBlocks - 1, 1), {}, 0, 0x00, 0, 0, 0},
      {"PRE-FETCH(10) past the end", Cdb10(0x34, kBlocks, 1), {}, 0, 0x02, 5, 0x21, 0},
      {"PRE-FETCH(16) past the end", Cdb16(0x90, kBlocks - 1, 2), {}, 0, 0x02, 5, 0x21, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  const Completed read = Dispatch(device_, nullptr, cdb12(0xA8, 100, 4), {}, 4 * 512);
  std::vector<uint8_t> expected(4 * 512, 0xFF);  // 0x0F | 0xF0 in 101 and 102
  std::fill_n(expected.begin(), 512, 0x0F);
  std::fill(expected.end() - 512, expected.end(), 0x0F);
  EXPECT_EQ(read.data, expected);
}

// REPORT SUPPORTED OPERATION CODES names what the mirrored device carries out, its filters'
// commands included, and not what only the storage below it takes.
TEST_F(ClientHandlersTest, SupportedOperationCodesAreTheMirroredDevicesOwn) {
  auto rsoc = [](uint8_t options, uint8_t opcode, uint16_t action, uint32_t allocation) {
    std::vector<uint8_t> cdb(12, 0);
    cdb[0] = 0xA3;
    cdb[1] = 0x0C;
    cdb[2] = options;
    cdb[3] = opcode;
    PutBigEndian(cdb.data() + 4, action, 2);
    PutBigEndian(cdb.data() + 6, allocation, 4);
    return cdb;
  };
  const Completed all = Dispatch(device_, nullptr, rsoc(0, 0, 0, 4096), {}, 4096);
  ASSERT_EQ(all.scsi_status, 0x00);
  ASSERT_GE(all.transfer, 4u);
  std::vector<std::pair<uint8_t, uint16_t>> listed;
  for (size_t at = 4; at + 8 <= all.transfer; at += 8) {
    listed.emplace_back(all.data[at], static_cast<uint16_t>(BigEndian(&all.data[at + 2], 2)));
  }
  auto has = [&](uint8_t opcode, uint16_t action) {
    return std::find(listed.begin(), listed.end(), std::make_pair(opcode, action)) != listed.end();
  };
  EXPECT_EQ(BigEndian(all.data.data(), 4), all.transfer - 4);
  for (uint8_t opcode : {0x16, 0x17, 0x28, 0x2A, 0x34, 0x41, 0x42, 0x56, 0x57, 0x88, 0x89, 0x8A, 0x8B,
                         0x8E, 0x90, 0x93, 0xA8, 0xAA, 0xAE, 0xAF}) {
    EXPECT_TRUE(has(opcode, 0)) << int(opcode);
  }
  for (uint16_t action = 0; action <= 3; ++action) EXPECT_TRUE(has(0x5E, action)) << action;
  for (uint16_t action = 0; action <= 6; ++action) EXPECT_TRUE(has(0x5F, action)) << action;
  EXPECT_FALSE(has(0x5F, 7)) << "no REGISTER AND MOVE";
  EXPECT_TRUE(has(0x9E, 0x10));
  EXPECT_TRUE(has(0x9E, 0x12));
  EXPECT_TRUE(has(0xA3, 0x0A));
  EXPECT_TRUE(has(0xA3, 0x0C));
  for (const auto& [opcode, action] : {std::pair<uint8_t, uint16_t>{0x83, 0x00}, {0x83, 0x01}, {0x83, 0x1C},
                                       {0x84, 0x00}, {0x84, 0x03}}) {
    EXPECT_TRUE(has(opcode, action)) << int(opcode) << "/" << action;
  }
  EXPECT_FALSE(has(0x83, 0x10)) << "no POPULATE TOKEN yet";
  for (uint8_t opcode : {0x37, 0xB7, 0x9C}) EXPECT_FALSE(has(opcode, 0)) << int(opcode);

  const Completed caw = Dispatch(device_, nullptr, rsoc(1, 0x89, 0, 64), {}, 64);
  ASSERT_EQ(caw.scsi_status, 0x00);
  ASSERT_EQ(caw.transfer, 20u);
  EXPECT_EQ(caw.data[1] & 0x07, 0x03);  // supported as the standard says
  EXPECT_EQ(caw.data[5] & 0x18, 0x18);  // DPO and FUA taken
  const CommandCase cases[] = {
      {"READ(12) by its code", rsoc(1, 0xA8, 0, 64), {}, 64, 0x00, 0, 0, 16},
      {"READ DEFECT DATA(12), which it does not take", rsoc(1, 0xB7, 0, 64), {}, 64, 0x00, 0, 0, 4},
      {"MAINTENANCE IN by its code alone", rsoc(1, 0xA3, 0, 64), {}, 64, 0x02, 5, 0x24, 0},
      {"the whole list cut at 4 bytes", rsoc(0, 0, 0, 4), {}, 4, 0x00, 0, 0, 4},
      {"another MAINTENANCE IN action", {0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, {}, 64, 0x02,
       5, 0x24, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  // A refused reporting option points at the REPORTING OPTIONS byte (SKSV, C/D, byte 2).
  const Completed refused = Dispatch(device_, nullptr, rsoc(2, 0x28, 0, 64), {}, 64);
  ASSERT_EQ(refused.scsi_status, 0x02);
  EXPECT_EQ(refused.asc, 0x24);
  EXPECT_EQ(refused.sense_key_specific[0] & 0xC0, 0xC0);
  EXPECT_EQ(refused.sense_key_specific[1] << 8 | refused.sense_key_specific[2], 2);
}

// The initiator's expected transfer length other than the blocks' bytes: the command answers
// GOOD, moves what fits in whole blocks (a read: as many bytes as the buffer holds) and reports
// its own bytes, from which the service tells the initiator the overflow or underflow.
TEST_F(ClientHandlersTest, ATransferLengthOtherThanTheBlocksMovesWhatFitsAndReportsTheCommandsBytes) {
  struct ResidualCase {
    const char* what;
    std::vector<uint8_t> cdb;
    uint32_t data_out;     // bytes of 'b' a write carries
    uint32_t buffer;       // the buffer of a read
    uint32_t transfer;     // the command's own bytes
    uint32_t blocks_written;
  };
  const ResidualCase cases[] = {
      {"READ(10) of a block with no buffer", Cdb10(0x28, 0, 1), 0, 0, 512, 0},
      {"READ(10) of a block into 10000 bytes", Cdb10(0x28, 0, 1), 0, 10000, 512, 0},
      {"READ(10) of a block into 200 bytes", Cdb10(0x28, 0, 1), 0, 200, 512, 0},
      {"READ(16) of two blocks into one block's bytes", Cdb16(0x88, 0, 2), 0, 512, 1024, 0},
      {"WRITE(10) of a block with no data", Cdb10(0x2A, 0, 1), 0, 0, 512, 0},
      {"WRITE(10) of a block with 10000 bytes", Cdb10(0x2A, 0, 1), 10000, 0, 512, 1},
      {"WRITE(10) of a block with 200 bytes", Cdb10(0x2A, 0, 1), 200, 0, 512, 0},
      {"WRITE(16) of two blocks with one block's bytes", Cdb16(0x8A, 0, 2), 512, 0, 1024, 1},
      {"WRITE AND VERIFY(10) of two blocks with one block's bytes", Cdb10(0x2E, 0, 2), 512, 0, 1024, 1},
  };
  const std::vector<uint8_t> stored(2 * 512, 'a');
  for (const ResidualCase& c : cases) {
    ASSERT_EQ(Dispatch(device_, nullptr, Cdb10(0x2A, 0, 2), stored).scsi_status, 0x00) << c.what;
    const Completed done = Dispatch(device_, nullptr, c.cdb, std::vector<uint8_t>(c.data_out, 'b'), c.buffer);
    EXPECT_EQ(done.scsi_status, 0x00) << c.what;
    EXPECT_EQ(done.transfer, c.transfer) << c.what;
    const size_t filled = std::min(c.buffer, c.transfer);
    ASSERT_EQ(done.data.size(), std::max<size_t>(c.buffer, c.data_out)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(done.data.begin(), done.data.begin() + filled),
              std::vector<uint8_t>(filled, 'a'))
        << c.what;
    std::vector<uint8_t> expected = stored;
    std::fill_n(expected.begin(), c.blocks_written * 512, 'b');
    EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 0, 2), {}, 1024).data, expected) << c.what;
  }
}

TEST_F(ClientHandlersTest, AReplicaRefusesClientWritesAndShowsItselfWriteProtected) {
  DispatchDevice replica(ASYNCH_REPLICA);
  ASSERT_EQ(replica.BindStorage("disk"), 0u);
  replica.SetGeometry(kBlocks, 512, 512);
  Expect(replica, nullptr,
         {"write on a replica", Cdb10(0x2A, 0, 1), std::vector<uint8_t>(512, 7), 0, 0x02, 7, 0x27,
          0});
  const Completed read = Dispatch(replica, nullptr, Cdb10(0x28, 0, 1), {}, 512);
  EXPECT_EQ(read.data, std::vector<uint8_t>(512, 0));
  const Completed sense = Dispatch(replica, nullptr, {0x1A, 0x08, 0x3F, 0, 255, 0}, {}, 255);
  EXPECT_EQ(sense.data[2], 0x90);  // WP and DPOFUA
  const Completed mirror = Dispatch(device_, nullptr, {0x1A, 0x08, 0x3F, 0, 255, 0}, {}, 255);
  EXPECT_EQ(mirror.data[2], 0x10);
}

TEST_F(ClientHandlersTest, ProtectionInformationIsRefusedByEveryHandlerWithTheField) {
  const std::vector<uint8_t> block(512, 0x77);
  const CommandCase cases[] = {
      {"READ(10), RDPROTECT 1", WithByte1(Cdb10(0x28, 0, 1), 0x20), {}, 512, 0x02, 5, 0x24, 0},
      {"READ(16), RDPROTECT 7", WithByte1(Cdb16(0x88, 0, 1), 0xE0), {}, 512, 0x02, 5, 0x24, 0},
      {"WRITE(10), WRPROTECT 1", WithByte1(Cdb10(0x2A, 0, 1), 0x20), block, 0, 0x02, 5, 0x24, 0},
      {"WRITE(16), WRPROTECT 4", WithByte1(Cdb16(0x8A, 0, 1), 0x80), block, 0, 0x02, 5, 0x24, 0},
      {"WRITE AND VERIFY(10), WRPROTECT 2", WithByte1(Cdb10(0x2E, 0, 1), 0x40), block, 0, 0x02, 5,
       0x24, 0},
      {"VERIFY(10), VRPROTECT 1", WithByte1(Cdb10(0x2F, 0, 1), 0x20), {}, 0, 0x02, 5, 0x24, 0},
      {"VERIFY(16), VRPROTECT 3", WithByte1(Cdb16(0x8F, 0, 1), 0x60), {}, 0, 0x02, 5, 0x24, 0},
      // DPO and FUA are no protection field, and READ(6) has none.
      {"READ(10) with DPO and FUA", WithByte1(Cdb10(0x28, 0, 1), 0x18), {}, 512, 0x00, 0, 0, 512},
      {"READ(6) with byte 1's top bits set", {0x08, 0xE0, 0, 0, 1, 0}, {}, 512, 0x00, 0, 0, 512},
      {"VERIFY(10) without protection", Cdb10(0x2F, 0, 1), {}, 0, 0x00, 0, 0, 512},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  // The refused writes wrote nothing.
  EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 0, 1), {}, 512).data, std::vector<uint8_t>(512, 0));
}

TEST_F(ClientHandlersTest, VerifyWithByteCheckComparesTheDataWithTheStorage) {
  const std::vector<uint8_t> stored(8 * 512, 0x5A);
  ASSERT_EQ(Dispatch(device_, nullptr, Cdb10(0x2A, 0, 8), stored).scsi_status, 0x00);
  std::vector<uint8_t> last_differs = stored;
  last_differs.back() = 0x00;
  const std::vector<uint8_t> one_block(512, 0x5A);
  const CommandCase cases[] = {
      {"VERIFY(10), BYTCHK 1, the same data", WithByte1(Cdb10(0x2F, 0, 8), 0x02), stored, 0, 0x00, 0, 0, 4096},
      {"VERIFY(10), BYTCHK 1, the last byte differs", WithByte1(Cdb10(0x2F, 0, 8), 0x02), last_differs, 0, 0x02,
       0x0E, 0x1D, 0},
      {"VERIFY(16), BYTCHK 1, the last byte differs", WithByte1(Cdb16(0x8F, 0, 8), 0x02), last_differs, 0, 0x02,
       0x0E, 0x1D, 0},
      {"VERIFY(10), BYTCHK 3, each block as the one sent", WithByte1(Cdb10(0x2F, 0, 8), 0x06), one_block, 0, 0x00,
       0, 0, 4096},
      {"VERIFY(10), BYTCHK 3, a block unlike the ones stored", WithByte1(Cdb10(0x2F, 0, 8), 0x06),
       std::vector<uint8_t>(512, 1), 0, 0x02, 0x0E, 0x1D, 0},
      {"VERIFY(10), BYTCHK 2", WithByte1(Cdb10(0x2F, 0, 8), 0x04), stored, 0, 0x02, 5, 0x24, 0},
      {"VERIFY(10), BYTCHK 1 with one block of data for eight", WithByte1(Cdb10(0x2F, 0, 8), 0x02), one_block, 0,
       0x02, 5, 0x24, 0},
      {"VERIFY(10) without BYTCHK compares nothing", Cdb10(0x2F, 0, 8), {}, 0, 0x00, 0, 0, 4096},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
}

TEST_F(ClientHandlersTest, UnmapChecksEveryDescriptorBeforeItUnmapsAny) {
  const std::vector<uint8_t> nines(4096, 9);
  ASSERT_EQ(Dispatch(device_, nullptr, Cdb10(0x2A, 0, 8), nines).scsi_status, 0x00);
  ASSERT_EQ(Dispatch(device_, nullptr, Cdb10(0x2A, 16, 8), nines).scsi_status, 0x00);
  PartnerScsiParams limited = Params(1, 1, 0x8000);
  limited.max_unmap_descriptor_count = 4;
  device_.SetOwnScsiParams(limited);
  const CommandCase cases[] = {
      {"a list length of 0 does nothing", UnmapCdb(0), UnmapList(22, 16, {{0, 8}}), 0, 0x00, 0,
       0, 24},
      {"anchored", UnmapCdb(24, true), UnmapList(22, 16, {{0, 8}}), 0, 0x02, 5, 0x24, 0},
      {"a list shorter than its header", UnmapCdb(4), UnmapList(22, 16, {{0, 8}}), 0, 0x02, 5,
       0x1A, 0},
      {"a list longer than its buffer", UnmapCdb(64), UnmapList(22, 16, {{0, 8}}), 0, 0x02, 5,
       0x1A, 0},
      {"no descriptor", UnmapCdb(8), UnmapList(6, 0, {}), 0, 0x00, 0, 0, 8},
      {"descriptors of no blocks", UnmapCdb(40), UnmapList(38, 32, {{0, 0}, {kBlocks, 0}}), 0,
       0x00, 0, 0, 40},
      {"a second descriptor past the end", UnmapCdb(40), UnmapList(38, 32, {{0, 8}, {kBlocks, 1}}),
       0, 0x02, 5, 0x21, 0},
      {"five descriptors, one more than the page announces", UnmapCdb(88),
       UnmapList(86, 80, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}), 0, 0x02, 5, 0x26, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  // Nothing was unmapped so far.
  EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 0, 8), {}, 4096).data, nines);
  // Two descriptors, the second cut short by the list: the whole one is unmapped.
  std::vector<uint8_t> cut = UnmapList(38, 32, {{0, 8}, {16, 8}});
  cut.resize(36);
  Expect(device_, nullptr, {"two descriptors, one whole", UnmapCdb(36), cut, 0, 0x00, 0, 0, 36});
  EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 0, 8), {}, 4096).data, std::vector<uint8_t>(4096, 0));
  EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 16, 8), {}, 4096).data, nines);
  Expect(device_, nullptr,
         {"the second range", UnmapCdb(40), UnmapList(38, 32, {{20, 4}, {16, 4}}), 0, 0x00, 0, 0, 40});
  EXPECT_EQ(Dispatch(device_, nullptr, Cdb10(0x28, 16, 8), {}, 4096).data, std::vector<uint8_t>(4096, 0));

  // Neither the storage nor a partner can unmap.
  device_.SetOwnScsiParams(Params(0, 0));
  device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner)->SetScsiParams(Params(0, 0));
  Expect(device_, nullptr,
         {"nowhere to unmap", UnmapCdb(24), UnmapList(22, 16, {{0, 8}}), 0, 0x02, 5, 0x20, 0});
}

// A command record of a reset function from `session` on LUN 0.
Completed Reset(CHADevice& device, TestSession* session, uint8_t function) {
  Completed out;
  uint8_t sense[18] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
  command.m_Function = function;
  if (!DispatchAndWait(device, session, command, sense, out)) return out;
  out.transfer = command.m_ResetDone;
  return out;
}

TEST_F(ClientHandlersTest, AResetAbortsTheOtherSessionsTasksAndTellsOnlyAMirrorsPartners) {
  device_.set_is_node_active(true);
  device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner);
  TestSession client(kClient);
  ASSERT_EQ(device_.RegisterSession(client.entry()), 0u);
  const Completed reset = Reset(device_, &client, ssc::kFunctionTargetReset);
  EXPECT_EQ(reset.request_status, ssc::kRequestSuccess);
  EXPECT_EQ(reset.scsi_status, 0x00);
  EXPECT_EQ(reset.transfer, 1u);  // the reset-done byte
  ASSERT_EQ(hooks_.aborts().size(), 1u);
  EXPECT_EQ(hooks_.aborts()[0].target, client.target);
  EXPECT_EQ(hooks_.aborts()[0].excepted, std::vector<std::string>{kPartner});
  EXPECT_TRUE(Logged("The LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION call has completed successfully."));
  // The unreachable partner was to be told, so its failure went to the decision.
  EXPECT_EQ(device_.failures(), std::vector<uint32_t>({2, 2}));  // the session, then the reset

  DispatchDevice heartbeat(HEARTBEAT_NODE);
  heartbeat.AddPartnerNode(3, SYNCH_MIRROR, kPartner);
  EXPECT_EQ(Reset(heartbeat, nullptr, ssc::kFunctionLogicalUnitReset).request_status,
            ssc::kRequestSuccess);
  EXPECT_EQ(hooks_.aborts().size(), 2u);
  EXPECT_TRUE(heartbeat.failures().empty());  // nobody was told
}

TEST_F(ClientHandlersTest, CapacityAnswersBySizeAndGeometry) {
  struct Case {
    const char* what;
    uint64_t blocks;
    uint32_t sector, physical;
    uint32_t last10;
    uint64_t last16;
    uint8_t exponent;
    const char* log;
  };
  const Case cases[] = {
      {"2^32 sectors", uint64_t{1} << 32, 512, 512, 0xFFFFFFFF, 0xFFFFFFFF, 0,
       "Returning 0xFFFFFFFF for large device (4294967296 sectors)."},
      {"2^32 - 1 sectors", 0xFFFFFFFF, 512, 512, 0xFFFFFFFE, 0xFFFFFFFE, 0, nullptr},
      {"512 of 4096", kBlocks, 512, 4096, kBlocks - 1, kBlocks - 1, 3, nullptr},
      {"a sector size of 0", kBlocks, 0, 4096, kBlocks - 1, kBlocks - 1, 0,
       "No exponent fits the sector size 0 and the physical sector size 4096"},
      {"a physical sector beyond 2^15 sectors", kBlocks, 512, 512u << 16, kBlocks - 1,
       kBlocks - 1, 0, "No exponent fits the sector size 512"},
  };
  for (const Case& c : cases) {
    device_.SetGeometry(c.blocks, c.sector, c.physical);
    const Completed ten = Dispatch(device_, nullptr, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8);
    EXPECT_EQ(BigEndian(ten.data.data(), 4), c.last10) << c.what;
    EXPECT_EQ(BigEndian(ten.data.data() + 4, 4), c.sector) << c.what;
    const Completed sixteen =
        Dispatch(device_, nullptr, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, {}, 32);
    EXPECT_EQ(sixteen.transfer, 32u) << c.what;
    EXPECT_EQ(BigEndian(sixteen.data.data(), 8), c.last16) << c.what;
    EXPECT_EQ(sixteen.data[13], c.exponent) << c.what;
    if (c.log != nullptr) {
      EXPECT_TRUE(Logged(c.log)) << c.what;
    }
  }
  const CommandCase short_ones[] = {
      {"READ CAPACITY(10) into 7 bytes", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 7, 0x02, 5, 0x24,
       0},
      // READ CAPACITY(16) gives what fits of its answer, whatever the allocation.
      {"READ CAPACITY(16) into 11 bytes", {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0},
       {}, 11, 0x00, 0, 0, 11},
      {"READ CAPACITY(16) of no bytes", {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {}, 0, 0x00, 0, 0, 0},
      {"READ CAPACITY(16) allocating less than the buffer",
       {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}, {}, 32, 0x00, 0, 0, 4},
      {"another service action", {0x9E, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, {}, 32,
       0x02, 5, 0x24, 0},
  };
  for (const CommandCase& c : short_ones) Expect(device_, nullptr, c);
}

TEST_F(ClientHandlersTest, ProvisioningAndUnmapLimitsMergeTheNodes) {
  CHAPartnerNode* partner = device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner);
  struct Case {
    const char* what;
    PartnerScsiParams own, partner;
    bool lbpme, lbprz;
    uint32_t max_lba;
  };
  const Case cases[] = {
      {"only the partner can unmap", Params(0, 1), Params(1, 1, 0x10000), true, false, 0x10000},
      {"both unmap and read zeros", Params(1, 1, 0x8000), Params(1, 1, 0x10000), true, true,
       0x8000},
      {"the partner does not read zeros", Params(1, 1), Params(1, 0), true, false, 0},
      {"the partner's parameters are not known", Params(1, 1), PartnerScsiParams{}, true, false,
       0},
      {"nobody unmaps", Params(0, 0), Params(0, 0), false, false, 0},
  };
  const std::vector<uint8_t> rc16 = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
  for (const Case& c : cases) {
    device_.SetOwnScsiParams(c.own);
    partner->SetScsiParams(c.partner);
    const Completed capacity = Dispatch(device_, nullptr, rc16, {}, 32);
    EXPECT_EQ((capacity.data[14] & 0x80) != 0, c.lbpme) << c.what;
    EXPECT_EQ((capacity.data[14] & 0x40) != 0, c.lbprz) << c.what;
    const Completed page = Dispatch(device_, nullptr, {0x12, 1, 0xB2, 0, 8, 0}, {}, 8);
    EXPECT_EQ(page.transfer, 8u) << c.what;
    EXPECT_EQ((page.data[5] & 0x80) != 0, c.lbpme) << c.what;
    EXPECT_EQ((page.data[5] & 0x04) != 0, c.lbprz) << c.what;
    EXPECT_EQ(page.data[6], 2) << c.what;
    const Completed limits = Dispatch(device_, nullptr, {0x12, 1, 0xB0, 0, 64, 0}, {}, 64);
    EXPECT_EQ(BigEndian(limits.data.data() + 20, 4), c.max_lba) << c.what;
  }
  const Completed partial = Dispatch(device_, nullptr, {0x12, 1, 0xB0, 0, 16, 0}, {}, 16);
  EXPECT_EQ(partial.transfer, 16u);
  EXPECT_TRUE(Logged("VPD_BLOCK_LIMITS: returning partial data (16 of 64)."));
  Expect(device_, nullptr,
         {"a VPD page into 3 bytes", {0x12, 1, 0xB2, 0, 3, 0}, {}, 3, 0x02, 5, 0x24, 0});
}

TEST_F(ClientHandlersTest, ModeSenseCountsEveryPageWhateverFits) {
  const Completed all = Dispatch(device_, nullptr, {0x1A, 0, 0x3F, 0, 255, 0}, {}, 255);
  EXPECT_EQ(all.scsi_status, 0x00);
  EXPECT_EQ(all.transfer, 80u);
  EXPECT_EQ(all.data[0], 79);
  EXPECT_EQ(all.data[3], 8);
  EXPECT_EQ(all.data[4 + 8], 0x04);            // rigid disk geometry
  EXPECT_EQ(all.data[4 + 8 + 24] & 0x3F, 0x08);  // caching, from the storage
  EXPECT_EQ(all.data[4 + 8 + 24 + 20] & 0x3F, 0x0A);  // control, from the storage
  EXPECT_EQ(all.data[4 + 8 + 24 + 20 + 12], 0x1C);  // informational exceptions
  const Completed short_answer = Dispatch(device_, nullptr, {0x1A, 0, 0x3F, 0, 12, 0}, {}, 12);
  EXPECT_EQ(short_answer.transfer, 12u);
  EXPECT_EQ(short_answer.data[0], 79);
  const Completed control = Dispatch(device_, nullptr, {0x1A, 0x08, 0x0A, 0, 255, 0}, {}, 255);
  ASSERT_EQ(control.scsi_status, 0x00);
  ASSERT_EQ(control.transfer, 16u);
  EXPECT_EQ(control.data[4], 0x0A);
  EXPECT_EQ(control.data[5], 0x0A);  // the page's length
  const Completed within_allocation = Dispatch(device_, nullptr, {0x1A, 0, 0x3F, 0, 12, 0}, {}, 255);
  EXPECT_EQ(within_allocation.transfer, 12u) << "the allocation length bounds the answer, not the transfer";
  const CommandCase cases[] = {
      {"page 0 alone", {0x1A, 0x08, 0, 0, 255, 0}, {}, 255, 0x00, 0, 0, 4},
      {"an unknown page", {0x1A, 0, 0x19, 0, 255, 0}, {}, 255, 0x02, 5, 0x24, 0},
      {"a buffer of 3", {0x1A, 0, 0x3F, 0, 3, 0}, {}, 3, 0x02, 5, 0x24, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
}

TEST_F(ClientHandlersTest, ShortInformationCommands) {
  const CommandCase cases[] = {
      {"TEST UNIT READY", {0, 0, 0, 0, 0, 0}, {}, 0, 0x00, 0, 0, 0},
      {"REQUEST SENSE into 4 bytes", {0x03, 0, 0, 0, 4, 0}, {}, 4, 0x00, 0, 0, 0},
      {"REQUEST SENSE into 252 bytes", {0x03, 0, 0, 0, 252, 0}, {}, 252, 0x00, 0, 0, 18},
      {"START STOP UNIT start", {0x1B, 0, 0, 0, 0x01, 0}, {}, 0, 0x00, 0, 0, 0},
      {"START STOP UNIT stop", {0x1B, 0, 0, 0, 0x00, 0}, {}, 0, 0x18, 0, 0, 0},
      {"VERIFY(10) of 4 blocks", Cdb10(0x2F, 0, 4), {}, 0, 0x00, 0, 0, 2048},
      {"VERIFY(10) of the last block", Cdb10(0x2F, kBlocks - 1, 1), {}, 0, 0x00, 0, 0, 512},
      {"VERIFY(10) one block past the end", Cdb10(0x2F, kBlocks - 1, 2), {}, 0, 0x02, 5, 0x21, 0},
      {"VERIFY(16) far past the end", Cdb16(0x8F, 1ull << 40, 1), {}, 0, 0x02, 5, 0x21, 0},
      {"VERIFY(16) of 2^32-1 blocks", Cdb16(0x8F, 0, 0xFFFFFFFF), {}, 0, 0x02, 5, 0x21, 0},
      {"VERIFY(6) of more blocks than the device", {0x13, 0, 0, static_cast<uint8_t>((kBlocks + 1) >> 8),
       static_cast<uint8_t>(kBlocks + 1), 0}, {}, 0, 0x02, 5, 0x21, 0},
      {"REPORT LUNS into 16 bytes", {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, {}, 16, 0x00, 0, 0,
       16},
      {"REPORT LUNS into 15 bytes", {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0}, {}, 15, 0x02, 5,
       0x24, 0},
  };
  for (const CommandCase& c : cases) Expect(device_, nullptr, c);
  const Completed luns =
      Dispatch(device_, nullptr, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, {}, 16);
  EXPECT_EQ(BigEndian(luns.data.data(), 4), 8u);
}

TEST_F(ClientHandlersTest, APartnersInquiryShowsAProcessorDevice) {
  device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner);
  device_.set_is_node_active(true);
  TestSession partner(kPartner), client(kClient);
  ASSERT_EQ(device_.RegisterSession(client.entry()), 0u);
  const std::vector<uint8_t> inquiry = {0x12, 0, 0, 0, 96, 0};
  EXPECT_EQ(Dispatch(device_, &partner, inquiry, {}, 96).data[0] & 0x1F, 3);
  EXPECT_EQ(Dispatch(device_, &client, inquiry, {}, 96).data[0] & 0x1F, 0);
  EXPECT_EQ(Dispatch(device_, nullptr, inquiry, {}, 96).data[0] & 0x1F, 0);
  // Page 0x83's second designator carries the vendor record with the serial id.
  const Completed ids = Dispatch(device_, nullptr, {0x12, 1, 0x83, 0, 96, 0}, {}, 96);
  EXPECT_EQ(ids.scsi_status, 0x00);
  EXPECT_EQ(BigEndian(ids.data.data() + 2, 2), 51u);
}

// Over a real login to a scripted partner: an UNMAP that only the partner's storage can carry
// out runs there, and SYNCHRONIZE CACHE stays with the local storage.
TEST_F(ClientHandlersTest, AnUnmapOnlyThePartnerCanDoRunsThereAndCacheFlushesStayLocal) {
  ScriptedPartner partner;
  partner.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, Good());
  partner.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, AnswerWords({1}));
  partner.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, AnswerWords({135, 0, 0}));
  partner.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
  std::string error;
  ASSERT_TRUE(partner.Start(&error)) << error;
  {
    DispatchDevice device;
    ASSERT_EQ(device.BindStorage("disk"), 0u);
    device.SetOwnScsiParams(Params(0, 0));
    CHAPartnerNode* node = device.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget, partner.port());
    ASSERT_TRUE(Eventually([&] { return NodeUnmaps(node->GetScsiParams()); }));
    Expect(device, nullptr,
           {"unmap on the partner", UnmapCdb(24), UnmapList(22, 16, {{0, 8}}), 0, 0x00, 0, 0, 24});
    EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_FORWARD_CLIENT_SCSI), 1u);
    Expect(device, nullptr,
           {"SYNCHRONIZE CACHE(16)", {0x91, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0,
            0x00, 0, 0, 0});
    EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_FORWARD_CLIENT_SCSI), 1u);
    EXPECT_EQ(partner.lun().Count(0x91) + partner.lun().Count(0xF2), 0u);
  }
  partner.Stop();
}

// An UNMAP sent right after a partner's link came up, before the node has read the partner's
// parameters, reaches the partner all the same: passed over, it would keep the blocks the
// client was told are gone.
TEST_F(ClientHandlersTest, AnUnmapBeforeThePartnersParametersAreReadReachesThePartner) {
  ScriptedPartner partner;
  partner.lun().AnswerLinkProbes();
  partner.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
  partner.lun().HoldControl(COMMAND_HA_GET_PARTNER_NODE_INFO);
  std::string error;
  ASSERT_TRUE(partner.Start(&error)) << error;
  {
    DispatchDevice device;
    ASSERT_EQ(device.BindStorage("disk"), 0u);
    device.SetOwnScsiParams(Params(1, 1));
    CHAPartnerNode* node = device.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget, partner.port());
    ASSERT_TRUE(Eventually([&] { return partner.lun().Held() > 0; }));
    ASSERT_EQ(node->GetScsiParams().valid, 0u);
    Expect(device, nullptr,
           {"unmap before the parameters", UnmapCdb(24), UnmapList(22, 16, {{32, 8}}), 0, 0x00, 0, 0, 24});
    EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_FORWARD_CLIENT_SCSI), 1u)
        << "the partner was passed over";
    partner.lun().ReleaseHeld();
  }
  partner.Stop();
}

// A partner that fails an UNMAP the local storage carried out keeps the old blocks: the client
// hears GOOD, so the range must be marked for that partner's synchronisation.
TEST_F(ClientHandlersTest, AnUnmapAPartnerFailsIsMarkedForThatPartner) {
  ScriptedPartner partner;
  partner.lun().AnswerLinkProbes();
  partner.lun().AnswerControl(COMMAND_HA_FORWARD_CLIENT_SCSI, CheckCondition(0x03, 0x11, 0x00));
  partner.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
  std::string error;
  ASSERT_TRUE(partner.Start(&error)) << error;
  {
    DispatchDevice device;
    ASSERT_EQ(device.BindStorage("disk"), 0u);
    device.SetOwnScsiParams(Params(1, 1));
    CHAPartnerNode* node = device.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget, partner.port());
    ASSERT_TRUE(Eventually([&] { return NodeUnmaps(node->GetScsiParams()); }));
    Expect(device, nullptr,
           {"unmap failed by the partner", UnmapCdb(24), UnmapList(22, 16, {{16, 8}}), 0, 0x00, 0, 0, 24});
    EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_FORWARD_CLIENT_SCSI), 1u);
    uint64_t marked = 0;
    node->SyncBitMap().GetChangedRegionsCount(&marked);
    EXPECT_NE(marked, 0u) << "the partner's old blocks would never be synchronised";
  }
  partner.Stop();
}

// A client's UNMAP reaches a partner as a write would. A partner being synchronised gets it from
// its synchroniser alone, which passes it on in order with its copies: a node that is not its
// synchroniser neither sends it the UNMAP nor marks the range for it (nothing copies from its
// bitmap during that run). One out of step, and one this node's run lets no client write through
// to yet, get the range marked and nothing sent: sent, it could land before a copy of the blocks
// read without it (another node may already be synchronising a partner this one counts out).
TEST_F(ClientHandlersTest, AnUnmapReachesAPartnerAsAWriteWould) {
  ScriptedPartner partner;
  partner.lun().AnswerLinkProbes();
  partner.lun().AnswerControl(COMMAND_HA_GET_PARTNER_NODE_INFO, NodeInformationOfStorage(1, 1));
  std::string error;
  ASSERT_TRUE(partner.Start(&error)) << error;
  {
    DispatchDevice device;
    ASSERT_EQ(device.BindStorage("disk"), 0u);
    device.SetOwnScsiParams(Params(1, 1));
    CHAPartnerNode* node = device.AddPartnerNode(2, SYNCH_MIRROR, kPartnerTarget, partner.port());
    ASSERT_TRUE(Eventually([&] { return NodeUnmaps(node->GetScsiParams()); }));
    struct Case {
      const char* what;
      uint32_t status;
      bool by_this_node, writes_through;
      uint64_t first;  // in a bitmap block of its own
      size_t sent, marked;  // so far
    };
    for (const Case& c : {
             Case{"unmap while another node synchronises", HA_SYNC_STATUS_SYNCHRONIZING, false, true, 16, 0, 0},
             Case{"unmap while this node synchronises", HA_SYNC_STATUS_SYNCHRONIZING, true, true, 16, 1, 0},
             Case{"unmap with the partner out of step", HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, true, 512, 1, 1},
             Case{"unmap before this node's run lets writes through", HA_SYNC_STATUS_SYNCHRONIZING, true, false, 1024, 1, 2}}) {
      node->SetSyncStatus(c.status);
      node->SetIsSynchronizingByCurrent(c.by_this_node);
      node->SetIsClientWriteRetransmissionAllowed(c.writes_through);
      Expect(device, nullptr,
             {c.what, UnmapCdb(24), UnmapList(22, 16, {{c.first, 8}}), 0, 0x00, 0, 0, 24});
      EXPECT_EQ(partner.lun().ControlCount(COMMAND_HA_FORWARD_CLIENT_SCSI), c.sent) << c.what;
      uint64_t marked = 0;
      node->SyncBitMap().GetChangedRegionsCount(&marked);
      EXPECT_EQ(marked, c.marked) << c.what;
    }
  }
  partner.Stop();
}

// UNMAPs on the injectable clock while a partner counted out may still serve on its word from
// this node.
class UnmapDuringCountOutTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", kBlocks * 512));
    device_ = std::make_unique<DispatchDevice>();
    ASSERT_EQ(device_->BindStorage("disk"), 0u);
    device_->SetGeometry(kBlocks, 512, 512);
    device_->SetOwnScsiParams(Params(1, 1, 0x8000));
  }
  void TearDown() override {
    device_.reset();  // before the storage's host goes
    ImageDeviceHostTest::TearDown();
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  std::unique_ptr<DispatchDevice> device_;
};

// An UNMAP whose GOOD waits for the word to lapse is handed to the hold, as a write is: the
// thread that brought it (one of the service's command pool) goes on at once, so more UNMAPs
// than the pool has threads leave it free, and another command meanwhile is answered. Each
// UNMAP is answered GOOD once the word has lapsed.
TEST_F(UnmapDuringCountOutTest, HeldUnmapsTieUpNoThreadAndAreAnsweredOnceTheWordLapses) {
  constexpr size_t kUnmaps = 12;  // more than the service's command pool has threads
  const uint64_t lapses_at = clock_.MonotonicMilliseconds() + 15'300;
  device_->BeginCountOut();  // a partner that may serve on is counted out
  device_->EndCountOut(lapses_at);
  std::vector<std::unique_ptr<PendingCommand>> unmaps;  // the pool thread's until it is joined
  std::atomic<bool> went_on{false};
  uint8_t read_status = 0xFF;
  std::thread pool_thread([&] {
    for (uint32_t i = 0; i < kUnmaps; ++i) {
      unmaps.push_back(std::make_unique<PendingCommand>(*device_, nullptr, UnmapCdb(24),
                                                        UnmapList(22, 16, {{8 * i, 8}})));
    }
    read_status = Dispatch(*device_, nullptr, Cdb10(0x28, 512, 1), {}, 512).scsi_status;
    went_on = true;
  });
  const bool free = Eventually([&] { return went_on.load(); });
  EXPECT_TRUE(free) << "the pool thread waited out the partner's word";
  if (free) {
    EXPECT_EQ(read_status, 0x00);
    EXPECT_EQ(device_->word_lapse_hold_.HeldCount(), kUnmaps) << "an UNMAP was answered before the lapse";
  }
  clock_.SetMonotonicMilliseconds(lapses_at);
  pool_thread.join();
  for (const auto& unmap : unmaps) {
    EXPECT_EQ(unmap->dispatched(), 0u);
    ASSERT_TRUE(unmap->Wait());
    EXPECT_EQ(unmap->status(), 0x00);
    EXPECT_EQ(unmap->completions(), 1);
  }
}

}  // namespace
}  // namespace duplane::testing
