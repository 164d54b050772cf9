/*
 * Carries out COMPARE AND WRITE in the filter: it reads the blocks, compares them with the first
 * half of the client's data and writes the second half if they match. onBeforeCAW validates the
 * command, then takes a locked block covering the range through TakeBlock, runs CompareAndWrite
 * and gives the block up again. Overlapping commands share one reference-counted block and wait
 * for each other on it. The notify calls announce when a block is added, reused or left.
 */
#include "mirror_plugin/filters/compare_and_write.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/data_buffer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/uuid.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr char kName[] = "SscFilterCompareAndWrite::onBeforeCAW";
constexpr uint8_t kAscMiscompareDuringVerify = 0x1D;
constexpr uint32_t kReadAlignmentMask = 511;
constexpr uint8_t kDefaultMaximumBlocks = 0x80;

// Splits the 16 bytes into fields of 4, 2, 2 and 8; memcpy keeps them in the order WindowsBytes
// delivers.
LockedBlockGuid NewBlockId() {
  const auto bytes = os::Uuid::NewRandom().WindowsBytes();
  LockedBlockGuid id;
  std::memcpy(&id.data1, bytes.data(), 4);
  std::memcpy(&id.data2, bytes.data() + 4, 2);
  std::memcpy(&id.data3, bytes.data() + 6, 2);
  std::memcpy(id.data4, bytes.data() + 8, 8);
  return id;
}

// WRPROTECT (no protection information is kept) and the reserved bits of byte 1, the reserved
// bytes 10 to 12 and the reserved bits of byte 14; FUA_NV and the GROUP NUMBER are ignored.
bool RefuseInvalidCdbFields(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t* cdb = command->m_Cdb;
  constexpr uint8_t kWrProtectAndReserved = 0xE5;
  constexpr uint8_t kGroupNumberReserved = 0xE0;
  // The mask 0xE5 leaves bits 4, 3 and 1 of byte 1 free: 0x08 passes, 0x20 is refused.
  if ((cdb[1] & kWrProtectAndReserved) == 0 && cdb[10] == 0 && cdb[11] == 0 && cdb[12] == 0 &&
      (cdb[14] & kGroupNumberReserved) == 0) {
    return false;
  }
  LogAlways("%s: CDB bytes 1 0x%02X, 10 to 12 0x%02X%02X%02X, 14 0x%02X carry fields that are not "
            "taken!",
            kName, cdb[1], cdb[10], cdb[11], cdb[12], cdb[14]);
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  return true;
}

}  // namespace

SscFilterCompareAndWrite::SscFilterCompareAndWrite(SscScsiCommandExecutorEx* executor)
    : SscFilter(executor), maximum_blocks_(kDefaultMaximumBlocks) {}

void SscFilterCompareAndWrite::lockLockedBlocks() { lock_.Enter(); }

void SscFilterCompareAndWrite::unlockLockedBlocks() { lock_.Leave(); }

uint32_t SscFilterCompareAndWrite::onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) {
  return command->m_Cdb[0] == kOpCompareAndWrite ? onBeforeCAW(command) : kFilterNotMine;
}

// Asks the device once and caches the answer. A failed query stores nothing, so the next command
// asks again. A size of 0 means unknown, and onBeforeCAW then skips the check of the data length
// against the block count.
uint32_t SscFilterCompareAndWrite::BlockSize() {
  uint32_t size = block_size_.load();
  if (size != 0) return size;
  uint64_t capacity = 0;
  if (executor()->getDeviceLunSize(&capacity, &size)) block_size_.store(size);
  return size;
}

uint32_t SscFilterCompareAndWrite::onBeforeCAW(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t* cdb = command->m_Cdb;
  const uint64_t lba = BigEndian(cdb + 2, 8);
  // The count is a single byte, so a command names at most 255 blocks whatever maximum is set.
  const uint32_t count = cdb[13];
  // Comes before the shortcut for zero blocks, so a command with bad fields is refused even when
  // it would have nothing to do.
  if (RefuseInvalidCdbFields(command)) return kFilterAnswered;
  // No blocks and no data: nothing to do. Data for no blocks is refused below.
  if (count == 0 && command->m_DataTransferLength == 0) {
    SetGood(command);
    return kFilterAnswered;
  }
  LV_ASSERT(command->m_DataBuffers.Count == 1);
  const uint32_t half = command->m_DataTransferLength / 2;
  // Any other number of buffers gives null here and is refused below, so the check does not depend
  // on the assertion.
  const ssc::BufferDescriptor* buffer =
      command->m_DataBuffers.Count == 1 ? command->m_DataBuffers.Buffers : nullptr;
  // The verify and the write half must both be in the one buffer, and each must hold exactly the
  // blocks the CDB names (no byte more, no byte less): nothing is read or written otherwise.
  const uint32_t block_size = BlockSize();
  if (count > maximum_blocks_.load()) {
    LogAlways("%s: %u blocks exceed the maximum compare and write length %u!", kName, count,
              maximum_blocks_.load());
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return kFilterAnswered;
  }
  // For 2 blocks of 512 bytes the transfer must be 2048, with a half of 1024. A length of 2049 has
  // the same half but fails the 2 * half test, and dividing the buffer size rather than doubling
  // the half avoids overflow.
  if (buffer == nullptr || buffer->Ptr == nullptr || buffer->Size / 2 < half ||
      command->m_DataTransferLength != 2 * half || count == 0 ||
      (block_size != 0 && uint64_t{half} != uint64_t{count} * block_size)) {
    LogAlways("%s: data buffer of %u bytes does not hold 2 x %u blocks!", kName,
              command->m_DataTransferLength, count);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return kFilterAnswered;
  }
  // TakeBlock relies on this lock: if the search, the extension and the append could interleave
  // with another command's, two overlapping blocks might be listed.
  lockLockedBlocks();
  LockedBlock* block = TakeBlock(command, static_cast<int64_t>(lba), count);
  // On null TakeBlock has already put the error into the command, so it only remains to leave the
  // lock.
  if (block != nullptr) {
    LogDetail("%s: VAAI Compare and Write block: sector 0x%llx, len 0x%x...", kName,
              static_cast<unsigned long long>(lba), count);
    CompareAndWrite(command, lba, count, half);
    // The block is unlocked first so that a waiter can go on, and the reference is dropped last
    // because the notification still uses the block.
    block->unlockBlock();
    leaveLockedBlockNotify(block);
    LockedBlock::release(block);
  }
  unlockLockedBlocks();
  return kFilterAnswered;
}

// Returns a block that covers the whole range, with a reference the caller must release, or null
// after a failed allocation.
LockedBlock* SscFilterCompareAndWrite::TakeBlock(ssc::LUMIVANE_SCSI_COMMAND* command, int64_t lba,
                                                 uint32_t count) {
  LockedBlock* block =
      blocks_.Find([&](const LockedBlock& listed) { return listed.Intersects(lba, count); });
  if (block != nullptr) {
    LogDetail(
        "%s: There is a locked block (start sector 0x%llx, sectors 0x%x) intercepting with our "
        "block (start sector 0x%llx, sectors 0x%x), so have to wait for the locked block to be "
        "freed",
        kName, static_cast<unsigned long long>(block->start_sector), block->sector_count,
        static_cast<unsigned long long>(lba), count);
    // Taken before the wait, so that the present holder's release cannot destroy the block while
    // this command waits on it.
    LockedBlock::addRef(block);
    // The listed block grows to cover both ranges. With 100 to 107 listed and 16 blocks wanted
    // from 96, the start moves to 96 and the count becomes 12, which keeps the old end at 108; the
    // next test then raises the count to 16 to reach 112.
    if (block->start_sector > lba) {
      block->sector_count += static_cast<uint32_t>(block->start_sector - lba);
      block->start_sector = lba;
    }
    if (block->start_sector + static_cast<int64_t>(block->sector_count) <
        lba + static_cast<int64_t>(count)) {
      block->sector_count = static_cast<uint32_t>(lba + count - block->start_sector);
    }
    // Announced after the growth, so that the notification sees the extended range, and before the
    // wait.
    reuseLockedBlockNotify(block);
    LogDetail("%s: Waiting for locked block: sector 0x%llx, len 0x%x...", kName,
              static_cast<unsigned long long>(block->start_sector), block->sector_count);
    block->waitUntilBecomesFreeAndLockBlock();
    return block;
  }
  block = new (std::nothrow) LockedBlock(NewBlockId(), lba, count);
  if (block == nullptr) {
    LogAlways("Memory allocation error!");
    SscPort_BuildErrorSense(command, ssc::kSenseNotReady, 0, 0);
    return nullptr;
  }
  blocks_.Append(block);
  addNewLockedBlockNotify(block);
  return block;
}

void SscFilterCompareAndWrite::CompareAndWrite(ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t lba,
                                               uint32_t count, uint32_t half) {
  // The first half of this buffer is the data to verify, the second half the data to write.
  uint8_t* data = static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr);
  DataBuffer read_buffer;
  if (half != 0 && !read_buffer.Allocate(half, kReadAlignmentMask)) {
    LogAlways("VAAI C&W: Buffer allocation error!");
    SscPort_BuildErrorSense(command, ssc::kSenseNotReady, 0, 0);
    return;
  }
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND read;
  InitClientsOwnCommand(&read, *command, false, lba, count, read_buffer.data(), half, sense);
  // Ends here when the read fails, so nothing is written without a completed comparison.
  if (!RunClientsOwnCommand(executor(), &read, command, "VAAI C&W", half)) return;
  const auto differs = std::mismatch(data, data + half, read_buffer.data());
  if (differs.first != data + half) {
    // A byte offset from the start of the verify data, not a block number: a difference in byte 3
    // of the second 512-byte block gives 515.
    const uint32_t at = static_cast<uint32_t>(differs.first - data);
    LogAlways("%s: VAAI C&W: sector 0x%llx, len 0x%x - miscompare at pos %u.", kName,
              static_cast<unsigned long long>(lba), count, at);
    SscPort_BuildErrorSense(command, ssc::kSenseMiscompare, kAscMiscompareDuringVerify, 0);
    // INFORMATION fills bytes 3 to 6, so a shorter sense buffer gets the miscompare without the
    // offset.
    if (command->m_SenseInfoBufferLength >= 7) {
      command->m_SenseInfoBuffer[0] |= 0x80;  // VALID: INFORMATION holds the offset
      PutBigEndian(command->m_SenseInfoBuffer + 3, at, 4);
    }
    return;
  }
  // The comparison is over, so the copy is not kept during the write. The sense bytes are cleared
  // because the write reuses them and must not show what the read left.
  read_buffer.Free();
  std::memset(sense, 0, sizeof sense);
  ssc::LUMIVANE_SCSI_COMMAND write;
  // The write takes its data straight from the second half of the client's buffer, without a copy.
  InitClientsOwnCommand(&write, *command, true, lba, count, data + half, half, sense);
  if (!RunClientsOwnCommand(executor(), &write, command, "VAAI C&W", half)) return;
  LogDetail("%s: VAAI C&W: sector 0x%llx, len 0x%x updated.", kName,
            static_cast<unsigned long long>(lba), count);
  // GOOD is set only after the write has succeeded; each earlier return leaves the outcome of the
  // step that failed.
  SetGood(command);
}

}  // namespace duplane
