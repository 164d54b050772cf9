/*
 * Runs the COMPARE AND WRITE filter against an in-memory disk and checks status, sense data, the
 * commands sent to the disk and the blocks left on it. The before-hook is given built commands,
 * which it answers itself by a READ, a comparison and a WRITE. The after-hook is given INQUIRY
 * answers, where it completes or builds the Block Limits page and learns the device type and the
 * maximum length. What the after-hook learns changes later calls on the same filter, so tests that
 * depend on it keep one filter and a fixed order of calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mirror_plugin/filters/compare_and_write.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;
using Fault = ScriptedExecutor::Fault;


// A client's COMPARE AND WRITE of `blocks` at `lba` with `data` (verify half, then write half).
struct CompareAndWriteCommand {
  CompareAndWriteCommand(uint64_t lba, uint8_t blocks, std::vector<uint8_t> bytes)
      : data(std::move(bytes)) {
    // The command is set up with pointers to this object's own data and sense, so the object must
    // not be copied or moved afterwards, nor `data` resized.
    InitFilterCommand(&command, 16, ssc::kDataOut, data.data(),
                      static_cast<uint32_t>(data.size()), sense, sizeof sense);
    command.m_OwnRecord = 0;
    command.m_Cdb[0] = 0x89;
    // The LBA fills bytes 2 to 9 and the block count is byte 13, which leaves bytes 10 to 12 at
    // zero as the filter demands.
    PutBigEndian(command.m_Cdb + 2, lba, 8);
    command.m_Cdb[13] = blocks;
  }
  // In fixed-format sense data the key is the low four bits of byte 2; the upper bits are flags
  // and have to be masked off.
  uint8_t key() const { return sense[2] & 0x0F; }
  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
};

// With 2 blocks this gives 2048 bytes: 1024 to verify, then 1024 to write.
std::vector<uint8_t> VerifyThenWrite(uint32_t blocks, uint8_t verify, uint8_t write) {
  std::vector<uint8_t> data(2 * blocks * ScriptedExecutor::kBlock, verify);
  std::fill(data.begin() + blocks * ScriptedExecutor::kBlock, data.end(), write);
  return data;
}

TEST(CompareAndWriteFilter, ComparesThenWritesOrAnswersWhatWentWrong) {
  // kPlain: the CDB as built; the others change its data or one of its fields.
  enum Shape {
    kPlain, kNoBuffer, kSmallBuffer, kHalfBlock, kOneByteMore, kOneByteLess, kWrProtect,
    kReservedBit0, kReservedBit2, kReservedByte10, kReservedByte12, kReservedGroupBit,
    kOptionsIgnored,
  };
  const struct {
    const char* what;
    uint64_t lba;
    uint8_t blocks;
    // Blocks in each half of the data sent, kept apart from the count in the CDB so that the two
    // can disagree: 2 in the CDB with 1 here announces 2048 bytes but brings 1024.
    uint32_t data_blocks;
    Shape shape;
    // Byte offset into the verify half. 700 lies in the second 512-byte block, which shows that
    // the reported offset counts from the start of the data and not of the block.
    int differs_at;  // -1: the verify data equals the disk
    Fault read_fault, write_fault;
    // The three sense values are compared when the status is not GOOD. RESERVATION CONFLICT (0x18)
    // comes without sense data, so its rows expect the zeros the buffer started with.
    uint8_t status, key, asc, ascq;
    // The READs and WRITEs that reached the disk, in order. An empty list means that the command
    // was refused before any disk access.
    std::vector<uint8_t> opcodes;
    bool written;
  } cases[] = {
      {"a match below 2^32 reads and writes with 10-byte CDBs", 5, 2, 2, kPlain, -1, Fault::kNone,
       Fault::kNone, 0, 0, 0, 0, {0x28, 0x2A}, true},
      {"an LBA of 2^32 takes the 16-byte CDBs", 1ull << 32, 1, 1, kPlain, -1, Fault::kNone,
       Fault::kNone, 0, 0, 0, 0, {0x88, 0x8A}, true},
      {"a miscompare at byte 0 writes nothing", 5, 2, 2, kPlain, 0, Fault::kNone, Fault::kNone, 2,
       0x0E, 0x1D, 0, {0x28}, false},
      {"a miscompare in the second block", 5, 2, 2, kPlain, 700, Fault::kNone, Fault::kNone, 2,
       0x0E, 0x1D, 0, {0x28}, false},
      {"a short READ is a medium error", 5, 2, 2, kPlain, -1, Fault::kShort, Fault::kNone, 2, 3, 0,
       0, {0x28}, false},
      {"a READ's CHECK CONDITION is passed on", 5, 2, 2, kPlain, -1, Fault::kCheckCondition,
       Fault::kNone, 2, 3, 0x11, 0, {0x28}, false},
      {"a READ not dispatched never ends GOOD", 5, 2, 2, kPlain, -1, Fault::kNotDispatched,
       Fault::kNone, 2, 2, 0, 0, {0x28}, false},
      {"a WRITE's CHECK CONDITION is passed on", 5, 2, 2, kPlain, -1, Fault::kNone,
       Fault::kCheckCondition, 2, 3, 0x11, 0, {0x28, 0x2A}, false},
      {"a short WRITE is a medium error", 5, 2, 2, kPlain, -1, Fault::kNone, Fault::kShort, 2, 3, 0,
       0, {0x28, 0x2A}, false},
      {"a READ's RESERVATION CONFLICT is the answer", 5, 2, 2, kPlain, -1,
       Fault::kReservationConflict, Fault::kNone, 0x18, 0, 0, 0, {0x28}, false},
      {"a WRITE's RESERVATION CONFLICT is the answer", 5, 2, 2, kPlain, -1, Fault::kNone,
       Fault::kReservationConflict, 0x18, 0, 0, 0, {0x28, 0x2A}, false},
      {"a WRITE not dispatched never ends GOOD", 5, 2, 2, kPlain, -1, Fault::kNone,
       Fault::kNotDispatched, 2, 2, 0, 0, {0x28, 0x2A}, false},
      {"no data buffer", 5, 2, 2, kNoBuffer, -1, Fault::kNone, Fault::kNone, 2, 5, 0x24, 0, {},
       false},
      {"a buffer smaller than both halves", 5, 2, 2, kSmallBuffer, -1, Fault::kNone, Fault::kNone,
       2, 5, 0x24, 0, {}, false},
      {"data of another size than the blocks", 5, 2, 1, kPlain, -1, Fault::kNone, Fault::kNone, 2,
       5, 0x24, 0, {}, false},
      {"half a block each", 5, 1, 1, kHalfBlock, -1, Fault::kNone, Fault::kNone, 2, 5, 0x24, 0, {},
       false},
      {"data for no blocks", 5, 0, 1, kPlain, -1, Fault::kNone, Fault::kNone, 2, 5, 0x24, 0, {},
       false},
      {"more blocks than the announced maximum of 128", 0, 129, 129, kPlain, -1, Fault::kNone,
       Fault::kNone, 2, 5, 0x24, 0, {}, false},
      {"one byte more than both halves", 5, 2, 2, kOneByteMore, -1, Fault::kNone, Fault::kNone,
       2, 5, 0x24, 0, {}, false},
      {"one byte less than both halves", 5, 2, 2, kOneByteLess, -1, Fault::kNone, Fault::kNone,
       2, 5, 0x24, 0, {}, false},
      {"WRPROTECT: no protection information", 5, 2, 2, kWrProtect, -1, Fault::kNone,
       Fault::kNone, 2, 5, 0x24, 0, {}, false},
      {"byte 1 bit 0 is reserved", 5, 2, 2, kReservedBit0, -1, Fault::kNone, Fault::kNone, 2, 5,
       0x24, 0, {}, false},
      {"byte 1 bit 2 is reserved", 5, 2, 2, kReservedBit2, -1, Fault::kNone, Fault::kNone, 2, 5,
       0x24, 0, {}, false},
      {"byte 10 is reserved", 5, 2, 2, kReservedByte10, -1, Fault::kNone, Fault::kNone, 2, 5,
       0x24, 0, {}, false},
      {"byte 12 is reserved", 5, 2, 2, kReservedByte12, -1, Fault::kNone, Fault::kNone, 2, 5,
       0x24, 0, {}, false},
      {"byte 14 bit 5 is reserved", 5, 2, 2, kReservedGroupBit, -1, Fault::kNone, Fault::kNone, 2,
       5, 0x24, 0, {}, false},
      {"DPO, FUA, FUA_NV and a GROUP NUMBER are taken", 5, 2, 2, kOptionsIgnored, -1,
       Fault::kNone, Fault::kNone, 0, 0, 0, 0, {0x28, 0x2A}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedExecutor disk;
    disk.read_fault = c.read_fault;
    disk.write_fault = c.write_fault;
    SscFilterCompareAndWrite filter(&disk);
    // Zeros match a fresh disk, so the comparison succeeds unless a byte is changed below; 0xA5
    // makes a finished write recognisable.
    std::vector<uint8_t> data = VerifyThenWrite(c.data_blocks, 0, 0xA5);
    // 1024 bytes become 512, which still split into two equal halves of 256. The case shows that
    // equal halves are not enough when they are not whole blocks.
    if (c.shape == kHalfBlock) data.resize(ScriptedExecutor::kBlock);
    if (c.shape == kOneByteMore) data.push_back(0xA5);
    if (c.shape == kOneByteLess) data.pop_back();
    if (c.differs_at >= 0) data[c.differs_at] = 1;
    // The command takes a copy of the data, so changes to the data have to come before this line
    // and changes to the CDB or the buffer description after it.
    CompareAndWriteCommand caw(c.lba, c.blocks, data);
    if (c.shape == kNoBuffer) caw.command.m_DataBuffers.Count = 0;
    // The transfer length still says 2048 while the buffer now holds 2047, so the filter has to
    // check the buffer as well as the length.
    if (c.shape == kSmallBuffer) caw.command.m_InlineBuffer.Size -= 1;
    uint8_t* cdb = caw.command.m_Cdb;
    switch (c.shape) {
      case kWrProtect: cdb[1] = 0x20; break;
      case kReservedBit0: cdb[1] = 0x01; break;
      case kReservedBit2: cdb[1] = 0x04; break;
      case kReservedByte10: cdb[10] = 0x01; break;
      case kReservedByte12: cdb[12] = 0x80; break;
      // Bit 5 is the one just above the five-bit GROUP NUMBER; 0x1F in the next case fills that
      // field completely and is accepted.
      case kReservedGroupBit: cdb[14] = 0x20; break;
      // 0x1A sets bits 4, 3 and 1 of byte 1: DPO, FUA and FUA_NV. Bits 0 and 2 between and beside
      // them are refused above.
      case kOptionsIgnored: cdb[1] = 0x1A; cdb[14] = 0x1F; break;
      default: break;
    }
    // Read before the hook runs, because the filter may change the length. A GOOD answer must
    // report both halves as transferred, not just the written one.
    const uint32_t sent = caw.command.m_DataTransferLength;

    // Failures count as answered too: the filter sets the status itself, and the command must not
    // go on to the LUN.
    EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterAnswered);
    EXPECT_EQ(caw.command.m_ScsiStatus, c.status);
    if (c.status == 0) {
      EXPECT_EQ(caw.command.m_RequestStatus, ssc::kRequestSuccess);
      EXPECT_EQ(ssc::TransferLength(caw.command), sent);
    } else {
      EXPECT_EQ(caw.key(), c.key);
      EXPECT_EQ(caw.sense[12], c.asc);
      EXPECT_EQ(caw.sense[13], c.ascq);
    }
    if (c.differs_at >= 0) {
      EXPECT_EQ(caw.sense[0], 0xF0);  // VALID with response code 0x70
      // On a miscompare the INFORMATION field, bytes 3 to 6, carries the offset of the first
      // differing byte.
      EXPECT_EQ(BigEndian(caw.sense + 3, 4), static_cast<uint64_t>(c.differs_at));
    }
    EXPECT_EQ(disk.ReadWriteOpcodes(), c.opcodes);
    // The disk wraps an LBA modulo its 64 blocks, so 2^32 lands on block 0 and the check has to
    // wrap the same way.
    EXPECT_EQ(disk.Block(c.lba % 64)[0], c.written ? 0xA5 : 0);
    // Checked for refusals and disk errors as well, since a block left locked could hold back
    // later commands on the same range.
    EXPECT_EQ(filter.LockedBlockCount(), 0u);
  }
}

TEST(CompareAndWriteFilter, NoBlocksWithoutDataIsGoodAtOnceAndOtherCommandsAreNotItsOwn) {
  ScriptedExecutor disk;
  SscFilterCompareAndWrite filter(&disk);
  CompareAndWriteCommand caw(5, 0, {});
  EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterAnswered);
  EXPECT_EQ(caw.command.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(caw.command.m_RequestStatus, ssc::kRequestSuccess);
  EXPECT_EQ(ssc::TransferLength(caw.command), 0u);
  // The same command turned into a WRITE(10), which the filter must hand back without touching the
  // disk.
  caw.command.m_Cdb[0] = 0x2A;
  EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterNotMine);
  EXPECT_TRUE(disk.ReadWriteOpcodes().empty());
}

// What the LUN answered to an INQUIRY, before the filter's after-hook.
struct InquiryAnswer {
  // `capacity` is the size of the client's buffer and `returned` the number of bytes the LUN
  // claims to have sent; a `returned` below `capacity` makes a partial answer.
  InquiryAnswer(uint8_t page_code, uint32_t capacity, uint32_t returned) : data(capacity, 0) {
    InitFilterCommand(&command, 6, ssc::kDataIn, data.empty() ? nullptr : data.data(), capacity,
                      sense, sizeof sense);
    if (data.empty()) {  // a buffer that exists but holds nothing
      command.m_InlineBuffer = {0, 0, &empty};
      command.m_DataBuffers.Count = 1;
      command.m_DataBuffers.Buffers = &command.m_InlineBuffer;
    }
    command.m_Cdb[0] = 0x12;
    PutBigEndian(command.m_Cdb + 3, capacity, 2);  // the ALLOCATION LENGTH the buffer was made for
    // Page code 0 leaves the EVPD bit clear and so stands for a standard INQUIRY; the vital
    // product data page 0x00 cannot be asked for this way.
    if (page_code != 0) {
      command.m_Cdb[1] = 1;
      command.m_Cdb[2] = page_code;
    }
    command.m_DataTransferLength = returned;
    // The answer starts out GOOD; a test that wants a refusal builds error sense over it
    // afterwards.
    command.m_ScsiStatus = ssc::kScsiGood;
    command.m_RequestStatus = ssc::kRequestSuccess;
  }
  std::vector<uint8_t> data;
  uint8_t empty = 0;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
};

// A full page is 64 bytes, a 4-byte header and 60 more, hence 0x3C in byte 3. Byte 5 is the
// maximum length, 0x80 for 128 blocks. A partial page of 16 bytes gets the page length but no
// maximum, and a buffer of 16 for a refused page gets the header alone.
TEST(CompareAndWriteFilter, TheBlockLimitsPageAnnouncesAMaximumLength) {
  const struct {
    const char* what;
    uint32_t capacity, returned;
    // Key 5, ILLEGAL REQUEST, means the LUN does not know the page, so the filter builds one. Key
    // 6 reports an event the client must see and is passed through.
    uint8_t refused_with;   // the LUN's sense key, 0 for GOOD
    uint8_t lun_maximum;    // byte 5 as the LUN sent it
    uint8_t status;
    uint32_t transfer;
    uint8_t byte3, byte5;
  } cases[] = {
      {"a page the LUN refuses is built", 64, 0, 5, 0, 0, 64, 0x3C, 0x80},
      {"a refused page into a short buffer is its header", 16, 0, 5, 0, 0, 4, 0x3C, 0},
      {"a refused page into less than a header", 3, 0, 5, 0, 2, 0, 0, 0},
      {"the LUN's page without a maximum gets one", 64, 64, 0, 0, 0, 64, 0x3C, 0x80},
      {"the LUN's own maximum stays", 64, 64, 0, 7, 0, 64, 0x3C, 7},
      {"a partial page is left short", 64, 16, 0, 0, 0, 16, 0x3C, 0},
      {"a page of less than a header", 64, 3, 0, 0, 2, 0, 0, 0},
      {"a unit attention is left alone", 64, 0, 6, 0, 2, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedExecutor disk;
    SscFilterCompareAndWrite filter(&disk);
    InquiryAnswer answer(0xB0, c.capacity, c.returned);
    if (c.refused_with != 0) {
      SscPort_BuildErrorSense(&answer.command, c.refused_with, 0x24, 0);
    } else if (c.capacity > 5) {
      answer.data[5] = c.lun_maximum;
    }
    filter.onAfterExec(&answer.command);
    EXPECT_EQ(answer.command.m_ScsiStatus, c.status);
    if (c.status == 0) {
      EXPECT_EQ(ssc::TransferLength(answer.command), c.transfer);
    }
    if (c.capacity > 5) {
      EXPECT_EQ(answer.data[3], c.byte3);
      EXPECT_EQ(answer.data[5], c.byte5);
    }
  }
}

// The filter remembers the device type from byte 0 of an earlier INQUIRY answer. Before it has
// seen one it uses 0x1F, the value for an unknown type.
TEST(CompareAndWriteFilter, ABuiltPageCarriesTheDeviceTypeOfTheLastAnswer) {
  ScriptedExecutor disk;
  SscFilterCompareAndWrite filter(&disk);
  InquiryAnswer refused(0xB0, 64, 0);
  SscPort_BuildErrorSense(&refused.command, 5, 0x24, 0);
  filter.onAfterExec(&refused.command);
  EXPECT_EQ(refused.data[0], 0x1F);  // none seen yet

  InquiryAnswer standard(0, 36, 36);
  standard.data[0] = 0x05;
  filter.onAfterExec(&standard.command);
  InquiryAnswer again(0xB0, 64, 0);
  SscPort_BuildErrorSense(&again.command, 5, 0x24, 0);
  filter.onAfterExec(&again.command);
  EXPECT_EQ(again.data[0], 0x05);
  EXPECT_EQ(again.data[1], 0xB0);
}

TEST(CompareAndWriteFilter, ALunMaximumAboveTheDefaultAdmitsLongerCommands) {
  // 256 blocks rather than the default 64, because the disk copies a transfer in one piece and 200
  // blocks from LBA 0 must fit.
  ScriptedExecutor disk(256);
  SscFilterCompareAndWrite filter(&disk);
  InquiryAnswer page(0xB0, 64, 64);
  // The LUN announces 255 blocks, and the filter keeps that value as its limit, so 200 blocks pass
  // although the default stops at 128.
  page.data[5] = 0xFF;
  filter.onAfterExec(&page.command);
  CompareAndWriteCommand caw(0, 200, VerifyThenWrite(200, 0, 0x5A));
  EXPECT_EQ(filter.onBeforeExec(&caw.command), kFilterAnswered);
  EXPECT_EQ(caw.command.m_ScsiStatus, ssc::kScsiGood);
  // The last byte of the last block shows that the whole length was written.
  EXPECT_EQ(disk.Block(199)[ScriptedExecutor::kBlock - 1], 0x5A);
}

}  // namespace
}  // namespace duplane
