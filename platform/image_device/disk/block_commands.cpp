// The commands that move or free blocks: READ, WRITE, WRITE AND VERIFY, VERIFY, WRITE SAME,
// UNMAP and SYNCHRONIZE CACHE.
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

// Writes the whole blocks the buffers hold, from block.lba on, and makes them durable when
// `force_unit` asks for it; false when refused.
bool WriteBlocks(const CommandContext& context, const BlockCommand& block, bool force_unit) {
  const uint64_t start = block.lba * kBlockSize;
  const CommandData data(context.command);
  const size_t whole = std::min<uint64_t>(Bytes(block.blocks), data.size()) / kBlockSize * kBlockSize;
  os::ErrorCode error = os::kErrorSuccess;
  data.ForEachSegment(0, whole, [&](std::span<uint8_t> segment, size_t offset) {
    error = context.file.Write(start + offset, segment.data(), segment.size());
    return error == os::kErrorSuccess;
  });
  if (error == os::kErrorSuccess && force_unit && context.file.write_back()) {
    error = context.file.Flush();
  }
  if (error != os::kErrorSuccess) {
    context.Refuse(WriteFailure(error));
    return false;
  }
  return true;
}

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

// WRITE SAME: the data block over every block of the range. With UNMAP and a block of zeros
// (or NDOB) the range is freed instead, which reads back as zeros all the same.
void WriteSame(const CommandContext& context, const BlockCommand& block) {
  // No anchored blocks on an image.
  if (block.anchor) return context.RefuseField(1, 4);
  if (block.blocks == 0 || block.blocks > context.disk.max_write_same_blocks) {
    return context.RefuseField(context.cdb.size() >= 16 ? 10 : 7);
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
  const bool zeros = std::all_of(std::begin(pattern), std::end(pattern),
                                 [](uint8_t byte) { return byte == 0; });
  if (zeros && (block.unmap || block.no_data_out)) {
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

void SynchronizeCache(const CommandContext& context, const BlockCommand& block) {
  // 0 blocks reaches to the last block; the range is checked all the same.
  const uint64_t blocks = block.blocks == 0 && block.lba <= context.disk.blocks
                              ? context.disk.blocks - block.lba
                              : block.blocks;
  if (!WithinCapacity(block.lba, blocks, context.disk.blocks)) {
    return context.Refuse(ssc::kSenseLbaOutOfRange);
  }
  const os::ErrorCode error = context.file.Flush();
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
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kListHeader + i * kDescriptor;
    const uint64_t lba = ReadBigEndian(list, at, 8);
    const uint64_t blocks = ReadBigEndian(list, at + 8, 4);
    const os::ErrorCode error = context.file.Zero(lba * kBlockSize, blocks * kBlockSize);
    if (error != os::kErrorSuccess) return context.Refuse(WriteFailure(error));
  }
  ssc::CompleteGood(context.command, list_length);
}

void ExecuteBlockCommand(const CommandContext& context, const BlockCommand& block) {
  switch (block.operation) {
    case BlockOperation::kRead: return Read(context, block);
    case BlockOperation::kWrite: return Write(context, block);
    case BlockOperation::kWriteAndVerify: return WriteAndVerify(context, block);
    case BlockOperation::kVerify: return Verify(context, block);
    case BlockOperation::kWriteSame: return WriteSame(context, block);
    case BlockOperation::kSynchronizeCache: return SynchronizeCache(context, block);
  }
}

}  // namespace image_device
