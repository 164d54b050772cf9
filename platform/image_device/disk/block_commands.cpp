// The commands that move or free blocks: READ, WRITE, WRITE AND VERIFY, VERIFY, WRITE SAME,
// ORWRITE, COMPARE AND WRITE, UNMAP, SYNCHRONIZE CACHE and PRE-FETCH, and GET LBA STATUS, which
// tells which are free.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/image_device/disk/command_context.h"
#include "platform/storage_service/plugin_api/command_data.h"

namespace image_device {
namespace {

using ssc::CommandData;

// Data that does not go straight between the command's buffers and the file moves a piece at
// a time, so that no transfer needs a second buffer of its size.
constexpr size_t kChunkBytes = 1 << 20;

ssc::SenseCode WriteFailure(os::ErrorCode error) {
  if (error == os::kErrorDiskFull || error == os::kErrorHandleDiskFull) {
    return ssc::kSenseSpaceAllocationFailed;
  }
  if (error == os::kErrorWriteProtect) return ssc::kSenseWriteProtected;
  return ssc::kSenseWriteError;
}

uint32_t Bytes(uint64_t blocks) { return static_cast<uint32_t>(blocks * kBlockSize); }

// The checks every block command makes, in this order: fields, range, write protection.
// False when the command was refused.
bool Admit(const CommandContext& context, const BlockCommand& block, bool writes) {
  if (block.protect != 0) {
    context.RefuseField(1, 7);  // no protection information on an image
    return false;
  }
  if (!WithinCapacity(block.lba, block.blocks, context.disk.blocks)) {
    context.Refuse(ssc::kSenseLbaOutOfRange);
    return false;
  }
  if (writes && context.disk.read_only) {
    context.Refuse(ssc::kSenseWriteProtected);
    return false;
  }
  return true;
}

bool AdmitTransfer(const CommandContext& context, const BlockCommand& block) {
  if (block.blocks <= context.disk.max_transfer_blocks) return true;
  // The TRANSFER LENGTH field: byte 4 of the 6-byte form, 4 bytes before the end otherwise.
  context.RefuseField(context.cdb.size() >= 10 ? uint16_t(context.cdb.size() - 4) : 4);
  return false;
}

void Read(const CommandContext& context, const BlockCommand& block) {
  if (!Admit(context, block, false) || !AdmitTransfer(context, block)) return;
  const uint64_t start = block.lba * kBlockSize;
  const CommandData data(context.command);
  os::ErrorCode error = os::kErrorSuccess;
  data.ForEachSegment(0, std::min<uint64_t>(Bytes(block.blocks), data.size()),
                      [&](std::span<uint8_t> segment, size_t offset) {
                        error = context.reader.Read(start + offset, segment.data(), segment.size());
                        return error == os::kErrorSuccess;
                      });
  if (error != os::kErrorSuccess) return context.Refuse(ssc::kSenseUnrecoveredReadError);
  ssc::CompleteGood(context.command, Bytes(block.blocks));
}

// Copies the whole blocks the buffers hold, from block.lba on, into the system's cache, or
// writes them as the cache says with `through` false; false when refused.
bool PutBlocks(const CommandContext& context, const BlockCommand& block, bool force_unit,
               bool through) {
  const uint64_t start = block.lba * kBlockSize;
  const CommandData data(context.command);
  const size_t whole = std::min<uint64_t>(Bytes(block.blocks), data.size()) / kBlockSize * kBlockSize;
  os::ErrorCode error = os::kErrorSuccess;
  data.ForEachSegment(0, whole, [&](std::span<uint8_t> segment, size_t offset) {
    error = through ? context.file.WriteToCache(start + offset, segment.data(), segment.size())
                    : context.file.Write(start + offset, segment.data(), segment.size(), force_unit);
    return error == os::kErrorSuccess;
  });
  if (error != os::kErrorSuccess) {
    context.Refuse(WriteFailure(error));
    return false;
  }
  return true;
}

// Writes the whole blocks the buffers hold, from block.lba on, and makes them durable when
// `force_unit` or the cache written through asks for it; false when refused. Written through,
// every piece is copied first and one flush takes them all.
bool WriteBlocks(const CommandContext& context, const BlockCommand& block, bool force_unit) {
  const bool through = !context.file.write_back();
  const SharedFlush::Mark mark = context.file.MarkBeforeCopy();
  if (!PutBlocks(context, block, force_unit, through)) return false;
  if (!through) return true;
  if (const os::ErrorCode error = context.file.Flush(mark); error != os::kErrorSuccess) {
    context.Refuse(WriteFailure(error));
    return false;
  }
  return true;
}

}  // namespace

bool CopyWrite(const CommandContext& context, const BlockCommand& block) {
  return Admit(context, block, true) && AdmitTransfer(context, block) &&
         PutBlocks(context, block, false, true);
}

void FinishCopiedWrite(ssc::LUMIVANE_SCSI_COMMAND& command, const BlockCommand& block,
                       os::ErrorCode flushed) {
  if (flushed != os::kErrorSuccess) return ssc::CompleteWithSense(command, WriteFailure(flushed));
  ssc::CompleteGood(command, Bytes(block.blocks));
}

namespace {

void Write(const CommandContext& context, const BlockCommand& block) {
  if (!Admit(context, block, true) || !AdmitTransfer(context, block)) return;
  if (WriteBlocks(context, block, block.fua)) ssc::CompleteGood(context.command, Bytes(block.blocks));
}

void WriteAndVerify(const CommandContext& context, const BlockCommand& block) {
  if (block.byte_check > 1) return context.RefuseField(1, 2);
  if (!Admit(context, block, true) || !AdmitTransfer(context, block)) return;
  // Verifying means the data has reached the medium it is read back from.
  if (WriteBlocks(context, block, true)) ssc::CompleteGood(context.command, Bytes(block.blocks));
}

// BYTCHK 1 compares the medium with the data-out block for block; BYTCHK 3 compares every
// block with the one block sent; BYTCHK 0 only checks the range (an image has no medium
// defects to find).
void Verify(const CommandContext& context, const BlockCommand& block) {
  if (block.byte_check == 2) return context.RefuseField(1, 2);
  if (!Admit(context, block, false) || !AdmitTransfer(context, block)) return;
  if (block.byte_check == 0) return ssc::CompleteGood(context.command, 0);

  const CommandData data(context.command);
  const bool single_block = block.byte_check == 3;
  const uint32_t data_out = single_block ? kBlockSize : Bytes(block.blocks);
  if (data.size() < data_out) return context.Refuse(ssc::kSenseParameterListLengthError);
  uint8_t pattern[kBlockSize];
  if (single_block) data.CopyOut(0, pattern);

  const uint64_t total = Bytes(block.blocks);
  std::vector<uint8_t> medium(std::min<uint64_t>(total, kChunkBytes));
  std::vector<uint8_t> sent(medium.size());
  for (uint64_t done = 0; done < total;) {
    const size_t n = std::min<uint64_t>(total - done, medium.size());
    if (context.reader.Read(block.lba * kBlockSize + done, medium.data(), n) != os::kErrorSuccess) {
      return context.Refuse(ssc::kSenseUnrecoveredReadError);
    }
    if (single_block) {
      for (size_t i = 0; i < n; i += kBlockSize) std::memcpy(&sent[i], pattern, kBlockSize);
    } else {
      data.CopyOut(done, {sent.data(), n});
    }
    const auto [mismatch, unused] = std::mismatch(medium.begin(), medium.begin() + n, sent.begin());
    if (mismatch != medium.begin() + n) {
      // INFORMATION: the offset of the first byte that differs, from the start of the data.
      const uint64_t information = done + uint64_t(mismatch - medium.begin());
      return ssc::CompleteWithSense(context.command, ssc::kSenseMiscompareDuringVerify,
                                    &information);
    }
    done += n;
  }
  ssc::CompleteGood(context.command, data_out);
}

// WRITE SAME: the data block over every block of the range, which a count of 0 runs to the last
// block. With UNMAP the range is freed instead, whatever the block holds, and reads back as
// zeros (as LBPRZ says); NDOB writes zeros, which frees the range all the same.
void WriteSame(const CommandContext& context, const BlockCommand& named) {
  // No anchored blocks on an image.
  if (named.anchor) return context.RefuseField(1, 4);
  // The limit holds for the blocks written, those a count of 0 reaches included; then the range.
  BlockCommand block = named;
  if (block.blocks == 0 && block.lba < context.disk.blocks) block.blocks = context.disk.blocks - block.lba;
  if (block.blocks > context.disk.max_write_same_blocks) {
    return context.RefuseField(context.cdb.size() >= 16 ? 10 : 7);
  }
  if (named.blocks == 0 && named.lba >= context.disk.blocks) {
    return context.Refuse(ssc::kSenseLbaOutOfRange);
  }
  if (!Admit(context, block, true)) return;
  // The data-out buffer is exactly one block, or nothing with NDOB.
  uint8_t pattern[kBlockSize] = {};
  const CommandData data(context.command);
  if (data.size() != (block.no_data_out ? 0 : kBlockSize) ||
      (!block.no_data_out && data.CopyOut(0, pattern) != kBlockSize)) {
    return context.Refuse(ssc::kSenseParameterListLengthError);
  }
  const uint32_t moved = block.no_data_out ? 0 : kBlockSize;
  if (block.unmap || block.no_data_out) {
    const os::ErrorCode error =
        context.file.Zero(block.lba * kBlockSize, block.blocks * kBlockSize);
    if (error != os::kErrorSuccess) return context.Refuse(WriteFailure(error));
    return ssc::CompleteGood(context.command, moved);
  }
  const uint64_t chunk_blocks = std::min<uint64_t>(block.blocks, kChunkBytes / kBlockSize);
  std::vector<uint8_t> chunk(chunk_blocks * kBlockSize);
  for (uint64_t i = 0; i < chunk_blocks; ++i) std::memcpy(&chunk[i * kBlockSize], pattern, kBlockSize);
  for (uint64_t done = 0; done < block.blocks;) {
    const uint64_t n = std::min(block.blocks - done, chunk_blocks);
    const os::ErrorCode error =
        context.file.Write((block.lba + done) * kBlockSize, chunk.data(), n * kBlockSize);
    if (error != os::kErrorSuccess) return context.Refuse(WriteFailure(error));
    done += n;
  }
  ssc::CompleteGood(context.command, moved);
}

// ORWRITE: each byte of the range ORed with the data's; the command is kept apart from every
// other that reaches its blocks, so it reads and writes them alone.
void OrWrite(const CommandContext& context, const BlockCommand& block) {
  if (!Admit(context, block, true) || !AdmitTransfer(context, block)) return;
  const CommandData data(context.command);
  const size_t whole = std::min<uint64_t>(Bytes(block.blocks), data.size()) / kBlockSize * kBlockSize;
  std::vector<uint8_t> medium(std::min<size_t>(whole, kChunkBytes));
  std::vector<uint8_t> mask(medium.size());
  for (size_t done = 0; done < whole;) {
    const size_t n = std::min(whole - done, medium.size());
    const uint64_t at = block.lba * kBlockSize + done;
    if (context.reader.Read(at, medium.data(), n) != os::kErrorSuccess) {
      return context.Refuse(ssc::kSenseUnrecoveredReadError);
    }
    data.CopyOut(done, {mask.data(), n});
    for (size_t i = 0; i < n; ++i) medium[i] |= mask[i];
    if (const os::ErrorCode error = context.file.Write(at, medium.data(), n, block.fua);
        error != os::kErrorSuccess) {
      return context.Refuse(WriteFailure(error));
    }
    done += n;
  }
  ssc::CompleteGood(context.command, Bytes(block.blocks));
}

// COMPARE AND WRITE: the first half of the data compared with the blocks and, when they match,
// the second half written over them; the command is kept apart from every other that reaches
// its blocks. A miscompare names the offset of the first byte that differs.
void CompareAndWrite(const CommandContext& context, const BlockCommand& block) {
  const CommandData data(context.command);
  if (block.blocks == 0 && data.size() == 0) return ssc::CompleteGood(context.command, 0);
  if (block.blocks > context.disk.max_compare_and_write_blocks) return context.RefuseField(13);
  const size_t half = Bytes(block.blocks);
  if (block.blocks == 0 || data.size() != 2 * half) return context.RefuseField(13);
  if (!Admit(context, block, true)) return;
  std::vector<uint8_t> medium(half), expected(half), written(half);
  if (context.reader.Read(block.lba * kBlockSize, medium.data(), half) != os::kErrorSuccess) {
    return context.Refuse(ssc::kSenseUnrecoveredReadError);
  }
  data.CopyOut(0, expected);
  const auto [differs, unused] = std::mismatch(expected.begin(), expected.end(), medium.begin());
  if (differs != expected.end()) {
    const uint64_t information = uint64_t(differs - expected.begin());
    return ssc::CompleteWithSense(context.command, ssc::kSenseMiscompareDuringVerify, &information);
  }
  data.CopyOut(half, written);
  if (const os::ErrorCode error =
          context.file.Write(block.lba * kBlockSize, written.data(), half, block.fua);
      error != os::kErrorSuccess) {
    return context.Refuse(WriteFailure(error));
  }
  ssc::CompleteGood(context.command, uint32_t(2 * half));
}

// PRE-FETCH: an image's blocks are read when they are asked for; the range is checked.
void PreFetch(const CommandContext& context, const BlockCommand& block) {
  if (!Admit(context, block, false)) return;
  ssc::CompleteGood(context.command, 0);
}

void SynchronizeCache(const CommandContext& context, const BlockCommand& block) {
  // 0 blocks reaches to the last block; the range is checked all the same.
  const uint64_t blocks = block.blocks == 0 && block.lba <= context.disk.blocks
                              ? context.disk.blocks - block.lba
                              : block.blocks;
  if (!WithinCapacity(block.lba, blocks, context.disk.blocks)) {
    return context.Refuse(ssc::kSenseLbaOutOfRange);
  }
  // Vouched to this session alone: the file's own flushes and other sessions' leave it to
  // learn of a writeback that lost its cached writes.
  const os::ErrorCode error = context.session_flushes.SynchronizeCache(context.command);
  if (error != os::kErrorSuccess) return context.Refuse(WriteFailure(error));
  ssc::CompleteGood(context.command, 0);
}

}  // namespace

// UNMAP: frees the ranges of its block descriptors. Parameter list: bytes 0-1 the data length,
// 2-3 the block descriptor data length, from byte 8 descriptors of 16 bytes (LBA 8, count 4,
// 4 reserved). Every range is checked before any is freed.
void ExecuteUnmap(const CommandContext& context) {
  constexpr size_t kListHeader = 8;
  constexpr size_t kDescriptor = 16;
  const auto& cdb = context.cdb;
  if (cdb[1] & 0x01) return context.RefuseField(1, 0);  // ANCHOR
  const uint32_t list_length = uint32_t(ReadBigEndian(cdb, 7, 2));
  if (list_length == 0) return ssc::CompleteGood(context.command, 0);
  if (list_length < kListHeader) return context.Refuse(ssc::kSenseParameterListLengthError);
  std::vector<uint8_t> list(list_length);
  const size_t received = CommandData(context.command).CopyOut(0, list);
  if (received < list_length) return context.Refuse(ssc::kSenseParameterListLengthError);
  const size_t descriptor_bytes =
      std::min<size_t>(ReadBigEndian(list, 2, 2), list_length - kListHeader) / kDescriptor *
      kDescriptor;
  const size_t count = descriptor_bytes / kDescriptor;
  if (count > context.disk.max_unmap_descriptors) {
    const ssc::FieldPointer field{2, -1};
    return ssc::CompleteWithSense(context.command, ssc::kSenseInvalidFieldInParameterList,
                                  nullptr, &field);
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kListHeader + i * kDescriptor;
    const uint64_t lba = ReadBigEndian(list, at, 8);
    const uint64_t blocks = ReadBigEndian(list, at + 8, 4);
    if (!WithinCapacity(lba, blocks, context.disk.blocks)) {
      return context.Refuse(ssc::kSenseLbaOutOfRange);
    }
    if (blocks > context.disk.max_unmap_blocks) {
      const ssc::FieldPointer field{uint16_t(at + 8), -1};
      return ssc::CompleteWithSense(context.command, ssc::kSenseInvalidFieldInParameterList,
                                    nullptr, &field);
    }
  }
  if (count > 0 && context.disk.read_only) return context.Refuse(ssc::kSenseWriteProtected);
  std::vector<ImageFile::ByteRange> ranges;
  ranges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kListHeader + i * kDescriptor;
    ranges.push_back({ReadBigEndian(list, at, 8) * kBlockSize, ReadBigEndian(list, at + 8, 4) * kBlockSize});
  }
  if (const os::ErrorCode error = context.file.Zero(ranges); error != os::kErrorSuccess) {
    return context.Refuse(WriteFailure(error));
  }
  ssc::CompleteGood(context.command, list_length);
}

// GET LBA STATUS: from the LBA on, runs of blocks that hold data (mapped, status 0) and blocks
// that are holes of the file (deallocated, status 1), as many as the allocation takes, over at
// most kLbaStatusSpanBlocks. A snapshot shows its blocks as mapped. Parameter data: PARAMETER
// DATA LENGTH (0-3), then from byte 8 descriptors of 16 bytes: LBA (8), NUMBER OF LOGICAL
// BLOCKS (4), PROVISIONING STATUS (byte 12, bits 0-3).
void ExecuteGetLbaStatus(const CommandContext& context) {
  constexpr size_t kHeader = 8, kDescriptor = 16;
  constexpr uint64_t kLbaStatusSpanBlocks = (1ull << 30) / kBlockSize;
  const auto& cdb = context.cdb;
  const uint64_t lba = ReadBigEndian(cdb, 2, 8);
  const uint32_t allocation = uint32_t(ReadBigEndian(cdb, 10, 4));
  if (lba >= context.disk.blocks) return context.Refuse(ssc::kSenseLbaOutOfRange);
  const uint64_t span = std::min(context.disk.blocks - lba, kLbaStatusSpanBlocks);
  std::vector<std::pair<uint64_t, uint64_t>> data;  // bytes
  const bool holes_shown = IsThin(context.disk) && &context.reader == &context.file;
  if (!holes_shown) {
    data.emplace_back(lba * kBlockSize, span * kBlockSize);
  } else if (context.file.DataRanges(lba * kBlockSize, span * kBlockSize, &data) != os::kErrorSuccess) {
    return context.Refuse(ssc::kSenseUnrecoveredReadError);
  }
  const size_t room = allocation > kHeader ? (allocation - kHeader) / kDescriptor : 0;
  std::vector<uint8_t> answer(kHeader, 0);
  auto add = [&](uint64_t first, uint64_t end, uint8_t status) {
    while (first < end && (answer.size() - kHeader) / kDescriptor < std::max<size_t>(room, 1)) {
      const uint64_t blocks = std::min<uint64_t>(end - first, UINT32_MAX);
      const size_t at = answer.size();
      answer.resize(at + kDescriptor, 0);
      WriteBigEndian(answer, at, 8, first);
      WriteBigEndian(answer, at + 8, 4, blocks);
      answer[at + 12] = status;
      first += blocks;
    }
  };
  // A block with any byte of data counts as mapped.
  uint64_t at = lba;
  const uint64_t end = lba + span;
  for (const auto& [offset, length] : data) {
    const uint64_t first = std::max(at, offset / kBlockSize);
    const uint64_t last = std::min(end, (offset + length + kBlockSize - 1) / kBlockSize);
    if (first >= last) continue;
    add(at, first, 1);
    add(first, last, 0);
    at = last;
  }
  add(at, end, 1);
  WriteBigEndian(answer, 0, 4, answer.size() - 4);
  FinishDataIn(context.command, answer, allocation);
}

void ExecuteBlockCommand(const CommandContext& context, const BlockCommand& block) {
  switch (block.operation) {
    case BlockOperation::kRead: return Read(context, block);
    case BlockOperation::kWrite: return Write(context, block);
    case BlockOperation::kWriteAndVerify: return WriteAndVerify(context, block);
    case BlockOperation::kVerify: return Verify(context, block);
    case BlockOperation::kWriteSame: return WriteSame(context, block);
    case BlockOperation::kSynchronizeCache: return SynchronizeCache(context, block);
    case BlockOperation::kPreFetch: return PreFetch(context, block);
    case BlockOperation::kOrWrite: return OrWrite(context, block);
    case BlockOperation::kCompareAndWrite: return CompareAndWrite(context, block);
  }
}

}  // namespace image_device
