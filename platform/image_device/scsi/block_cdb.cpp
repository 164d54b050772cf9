/*
 * Turns the raw bytes of a SCSI block command into a BlockCommand. DecodeBlockCommand picks the
 * operation and the byte layout from the opcode; Decode then handles the 10, 12 and 16 byte forms
 * through a Layout, and Decode6 the older 6 byte form, whose LBA is packed differently. An
 * unlisted opcode or too few bytes gives nullopt. Whether the range fits the device is not checked
 * here.
 */
#include "platform/image_device/scsi/block_cdb.h"

namespace image_device {
namespace {

// Where a form keeps its LBA and length: (offset, width) of each.
struct Layout {
  size_t cdb_length;
  size_t lba_at, lba_width;
  size_t length_at, length_width;
};

constexpr Layout kForm10{10, 2, 4, 7, 2};
constexpr Layout kForm12{12, 2, 4, 6, 4};
constexpr Layout kForm16{16, 2, 8, 10, 4};
constexpr Layout kCompareAndWriteForm{16, 2, 8, 13, 1};  // NUMBER OF LOGICAL BLOCKS in byte 13

// For 28 00 00 00 10 00 00 00 08 00, kForm10 takes the LBA from bytes 2 to 5, 0x1000 = 4096, and
// the length from bytes 7 and 8, 8 blocks. A length of 0 stays 0, unlike in Decode6. Bytes beyond
// the form's length are ignored.
std::optional<BlockCommand> Decode(std::span<const uint8_t> cdb, BlockOperation operation,
                                   const Layout& layout) {
  if (cdb.size() < layout.cdb_length) return std::nullopt;
  BlockCommand command;
  command.operation = operation;
  command.lba = ReadBigEndian(cdb, layout.lba_at, layout.lba_width);
  command.blocks = ReadBigEndian(cdb, layout.length_at, layout.length_width);
  const uint8_t flags = cdb[1];
  // The same bits of byte 1 differ by operation: 0x08 is FUA for a read but UNMAP for WRITE SAME,
  // and 0x10 is DPO or ANCHOR. With 0x28 a read gets protect 1 and FUA without DPO.
  switch (operation) {
    case BlockOperation::kRead:
    case BlockOperation::kWrite:
    case BlockOperation::kOrWrite:
    case BlockOperation::kCompareAndWrite:
      command.protect = flags >> 5;
      command.dpo = flags & 0x10;
      command.fua = flags & 0x08;
      break;
    case BlockOperation::kWriteAndVerify:
    case BlockOperation::kVerify:
      command.protect = flags >> 5;
      command.dpo = flags & 0x10;
      // A two-bit field, not a flag: 0x02 gives 1 and 0x06 gives 3.
      command.byte_check = (flags >> 1) & 0x3;
      break;
    case BlockOperation::kWriteSame:
      command.protect = flags >> 5;
      command.anchor = flags & 0x10;
      command.unmap = flags & 0x08;
      // Only the 16 byte form defines this bit, so it is ignored in WRITE SAME(10).
      command.no_data_out = layout.cdb_length == 16 && (flags & 0x01);
      break;
    case BlockOperation::kSynchronizeCache:
    case BlockOperation::kPreFetch:
      command.immediate = flags & 0x02;
      break;
  }
  return command;
}

// READ(6) and WRITE(6): a 21-bit LBA and an 8-bit length where 0 stands for 256 blocks.
std::optional<BlockCommand> Decode6(std::span<const uint8_t> cdb, BlockOperation operation) {
  if (cdb.size() < 6) return std::nullopt;
  BlockCommand command;
  command.operation = operation;
  // The top three bits of byte 1 are not part of the LBA and are masked off. Bytes 01 02 03 give
  // 0x010203 = 66051; the highest LBA is 0x1FFFFF.
  command.lba = (uint64_t(cdb[1] & 0x1F) << 16) | (uint64_t(cdb[2]) << 8) | cdb[3];
  command.blocks = cdb[4] == 0 ? 256 : cdb[4];
  return command;
}

}  // namespace

std::optional<BlockCommand> DecodeBlockCommand(std::span<const uint8_t> cdb) {
  // Needed before cdb[0] is read; the length each form requires is checked in the decoders.
  if (cdb.empty()) return std::nullopt;
  using Op = BlockOperation;
  switch (cdb[0]) {
    case 0x08: return Decode6(cdb, Op::kRead);
    case 0x0A: return Decode6(cdb, Op::kWrite);
    case 0x28: return Decode(cdb, Op::kRead, kForm10);
    case 0x2A: return Decode(cdb, Op::kWrite, kForm10);
    case 0x2E: return Decode(cdb, Op::kWriteAndVerify, kForm10);
    case 0x2F: return Decode(cdb, Op::kVerify, kForm10);
    case 0x34: return Decode(cdb, Op::kPreFetch, kForm10);
    case 0x35: return Decode(cdb, Op::kSynchronizeCache, kForm10);
    case 0x41: return Decode(cdb, Op::kWriteSame, kForm10);
    case 0x88: return Decode(cdb, Op::kRead, kForm16);
    // Needs its own layout: with kForm16 the length would be read from bytes 10 to 13 instead of
    // byte 13 alone.
    case 0x89: return Decode(cdb, Op::kCompareAndWrite, kCompareAndWriteForm);
    case 0x8A: return Decode(cdb, Op::kWrite, kForm16);
    case 0x8B: return Decode(cdb, Op::kOrWrite, kForm16);
    case 0x8E: return Decode(cdb, Op::kWriteAndVerify, kForm16);
    case 0x8F: return Decode(cdb, Op::kVerify, kForm16);
    case 0x90: return Decode(cdb, Op::kPreFetch, kForm16);
    case 0x91: return Decode(cdb, Op::kSynchronizeCache, kForm16);
    case 0x93: return Decode(cdb, Op::kWriteSame, kForm16);
    case 0xA8: return Decode(cdb, Op::kRead, kForm12);
    case 0xAA: return Decode(cdb, Op::kWrite, kForm12);
    case 0xAE: return Decode(cdb, Op::kWriteAndVerify, kForm12);
    case 0xAF: return Decode(cdb, Op::kVerify, kForm12);
    default: return std::nullopt;
  }
}

}  // namespace image_device
