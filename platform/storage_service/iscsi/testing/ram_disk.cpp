/*
 * Serves SCSI commands from a block of memory and lets a test hold them back to control when they
 * finish. Submit either queues a command or passes it to Execute, which decodes the CDB, validates
 * it and completes the task through Good, Fail or Reply. A held task stays queued until Abort or
 * ReleaseHeld takes it out, and whichever does so completes it. The mutex guards the queue, the
 * counters and the disk contents, and Execute takes it itself, so it must be called without it.
 */
#include "platform/storage_service/iscsi/testing/ram_disk.h"

#include <algorithm>
#include <cstring>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace storage_service::iscsi {
namespace {

using image_device::BlockOperation;
using image_device::kBlockSize;

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpRequestSense = 0x03;
constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpModeSense6 = 0x1a;
constexpr uint8_t kOpReadCapacity10 = 0x25;
constexpr uint8_t kOpModeSense10 = 0x5a;
constexpr uint8_t kOpServiceActionIn16 = 0x9e;
constexpr uint8_t kServiceActionReadCapacity16 = 0x10;
// Used both as the limit reported through disk_ and as the one Execute enforces, so the two agree.
constexpr uint32_t kMaxWriteSameBlocks = 65536;

void Good(ScsiTask& task, uint32_t transfer_length) {
  task.Complete(ScsiResult{kScsiStatusGood, {}, transfer_length});
}

// The optional field and information become null pointers when absent. The sense bytes are a local
// array, valid only until this function returns.
void Fail(ScsiTask& task, ssc::SenseCode code, std::optional<ssc::FieldPointer> field = {},
          std::optional<uint64_t> information = {}) {
  uint8_t sense[ssc::kFixedSenseLength];
  ssc::WriteFixedSense(sense, code, information ? &*information : nullptr,
                       field ? &*field : nullptr);
  task.Complete(ScsiResult{kScsiStatusCheckCondition, sense, 0});
}

// Data-in cut to the allocation length and to what the initiator expects.
void Reply(ScsiTask& task, const std::vector<uint8_t>& data, uint32_t allocation) {
  // With 96 bytes of data, an allocation length of 36 and a buffer of 20, 20 bytes are copied but
  // 36 are reported as the transfer length.
  const uint32_t length = std::min<uint32_t>(uint32_t(data.size()), allocation);
  std::span<uint8_t> buffer = task.command().buffer;
  std::memcpy(buffer.data(), data.data(), std::min<size_t>(length, buffer.size()));
  Good(task, length);
}

}  // namespace

RamDisk::RamDisk(const std::string& name, uint64_t blocks) : blocks_(blocks * kBlockSize) {
  disk_.vendor = "LUMIVANE";
  disk_.product = "RAM DISK";
  disk_.revision = "0001";
  disk_.naa_identifier = image_device::NaaIdentifierFor(name);
  disk_.serial = image_device::SerialFor(disk_.naa_identifier);
  // Execute checks ranges against this count, so it must match the size given to blocks_.
  disk_.blocks = blocks;
  disk_.max_transfer_blocks = kMaxTaskTransferLength / kBlockSize;
  disk_.max_write_same_blocks = kMaxWriteSameBlocks;
}

uint32_t RamDisk::RegisterSession(const SessionInfo& session) {
  std::lock_guard lock(mutex_);
  ++counts_.sessions;
  // Counts such sessions over the disk's lifetime; unlike sessions, it does not go down in
  // UnregisterSession.
  if (session.partner_link) ++counts_.partner_link_sessions;
  return 0;
}

void RamDisk::UnregisterSession(const SessionInfo&) {
  std::lock_guard lock(mutex_);
  --counts_.sessions;
}

void RamDisk::Submit(ScsiTask& task) {
  // Task management functions are completed at once even while holding is on, and count as resets,
  // not commands.
  if (task.command().function != TaskFunction::kExecute) {
    {
      std::lock_guard lock(mutex_);
      ++counts_.resets;
    }
    Good(task, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++counts_.commands;
    if (holding_) {
      // Queued under the same lock as the holding_ test, so that a waiter in WaitUntilHeld sees
      // the task as soon as it is counted.
      held_.push_back(&task);
      held_changed_.notify_all();
      return;
    }
  }
  Execute(task);
}

void RamDisk::Abort(ScsiTask& task) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(held_.begin(), held_.end(), &task);
    // A task that is not queued is being executed or already done, and is completed there;
    // completing it here as well would answer it twice.
    if (it == held_.end()) return;
    held_.erase(it);
    ++counts_.aborts;
  }
  // Completed after the lock is released, so the completion may call back into the disk.
  task.Complete(ScsiResult{kScsiStatusTaskAborted, {}, 0});
}

// Turning holding off affects later commands only; those already queued wait for ReleaseHeld.
void RamDisk::HoldTasks(bool hold) {
  std::lock_guard lock(mutex_);
  holding_ = hold;
}

void RamDisk::WaitUntilHeld(size_t count) {
  std::unique_lock lock(mutex_);
  // Satisfied by count or more tasks, and returns at once if they are already queued.
  held_changed_.wait(lock, [&] { return held_.size() >= count; });
}

void RamDisk::ReleaseHeld() {
  std::vector<ScsiTask*> released;
  {
    std::lock_guard lock(mutex_);
    // Emptying the queue under the lock takes the tasks out of Abort's reach before they run. They
    // then execute in order of arrival, and holding_ stays as it was.
    released.swap(held_);
  }
  for (ScsiTask* task : released) Execute(*task);
}

std::vector<TaskAttribute> RamDisk::HeldAttributes() {
  std::lock_guard lock(mutex_);
  std::vector<TaskAttribute> attributes;
  for (const ScsiTask* task : held_) attributes.push_back(task->command().attribute);
  return attributes;
}

RamDisk::Counts RamDisk::counts() {
  std::lock_guard lock(mutex_);
  return counts_;
}

// The first switch answers commands about the device itself; whatever it does not return from goes
// on to the block command decoder. Each path completes the task once, and a return of Good, Fail
// or Reply ends the command.
void RamDisk::Execute(ScsiTask& task) {
  const std::span<const uint8_t> cdb = task.command().cdb;
  const std::span<uint8_t> buffer = task.command().buffer;
  switch (cdb[0]) {
    case kOpTestUnitReady:
      return Good(task, 0);
    case kOpRequestSense: {
      std::vector<uint8_t> sense(ssc::kFixedSenseLength);
      ssc::WriteFixedSense(sense, ssc::SenseCode{ssc::kSenseNoSense, 0, 0});
      return Reply(task, sense, cdb[4]);
    }
    case kOpInquiry: {
      const bool vital = cdb[1] & 0x01;
      // Two bytes, high one first: 0x01 0x00 means 256.
      const uint32_t allocation = image_device::ReadBigEndian(cdb, 3, 2);
      if (cdb[1] & 0xfe) return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{1});
      if (!vital) {
        // A page code is valid only together with the vital product data bit.
        if (cdb[2] != 0) return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{2});
        return Reply(task, image_device::StandardInquiry(disk_), allocation);
      }
      std::optional<std::vector<uint8_t>> page = image_device::VitalProductData(cdb[2], disk_);
      if (!page) return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{2});
      return Reply(task, *page, allocation);
    }
    case kOpReadCapacity10:
      // This CDB has no allocation length, so the fixed 8 bytes of the answer serve as the limit.
      return Reply(task, image_device::ReadCapacity10(disk_), 8);
    case kOpServiceActionIn16:
      // Other service actions of this opcode are left to the block command decoder below.
      if ((cdb[1] & 0x1f) != kServiceActionReadCapacity16) break;
      return Reply(task, image_device::ReadCapacity16(disk_),
                   uint32_t(image_device::ReadBigEndian(cdb, 10, 4)));
    case kOpModeSense6:
    case kOpModeSense10: {
      const bool ten = cdb[0] == kOpModeSense10;
      image_device::ModeSenseAnswer answer =
          image_device::ModeSense(image_device::DecodeModeSense(cdb.data(), ten), disk_);
      if (answer.refusal) return Fail(task, *answer.refusal, ssc::FieldPointer{2});
      // The 10-byte form holds a two-byte length at byte 7, the 6-byte form a single byte at byte
      // 4.
      const uint32_t allocation =
          ten ? uint32_t(image_device::ReadBigEndian(cdb, 7, 2)) : cdb[4];
      return Reply(task, answer.data, allocation);
    }
    default:
      break;
  }

  std::optional<image_device::BlockCommand> block = image_device::DecodeBlockCommand(cdb);
  if (!block) return Fail(task, ssc::kSenseInvalidOpcode, ssc::FieldPointer{0});
  if (block->protect != 0) {
    // The disk keeps no protection information.
    return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{1, 7});
  }
  const bool writes = block->operation == BlockOperation::kWrite ||
                      block->operation == BlockOperation::kWriteAndVerify ||
                      block->operation == BlockOperation::kWriteSame;
  if (writes && disk_.read_only) return Fail(task, ssc::kSenseWriteProtected);
  if (block->operation == BlockOperation::kWriteSame && block->unmap) {
    // Fully provisioned: there is nothing to unmap, and the VPD pages say so.
    return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{1, 3});
  }
  // A WRITE SAME or SYNCHRONIZE CACHE of 0 blocks reaches the last block (the Block Limits page
  // has WSNZ off).
  uint64_t blocks = block->blocks;
  if ((block->operation == BlockOperation::kSynchronizeCache ||
       block->operation == BlockOperation::kWriteSame) &&
      blocks == 0) {
    // On a disk of 1000 blocks, LBA 900 with a count of 0 covers 100 blocks. An LBA past the end
    // gives 0 instead of wrapping the unsigned subtraction, and the capacity check below judges
    // it.
    blocks = block->lba <= disk_.blocks ? disk_.blocks - block->lba : 0;
  }
  // Placed after the expansion above, so that a count of 0 reaching too many blocks is refused as
  // well.
  if (block->operation == BlockOperation::kWriteSame && blocks > kMaxWriteSameBlocks) {
    return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{10});
  }
  // Has to precede the offset arithmetic: every access to blocks_ below relies on the whole range
  // lying on the disk.
  if (!image_device::WithinCapacity(block->lba, blocks, disk_.blocks)) {
    return Fail(task, ssc::kSenseLbaOutOfRange);
  }
  const uint64_t offset = block->lba * kBlockSize;
  const uint64_t bytes = blocks * kBlockSize;
  // moved is what the CDB asks for, up to the transfer limit, and is what gets reported; available
  // is what the buffer can also hold. A write of 4096 bytes with 1024 in the buffer stores 1024
  // and reports 4096.
  const uint32_t moved = uint32_t(std::min<uint64_t>(bytes, kMaxTaskTransferLength));
  const size_t available = std::min<size_t>(moved, buffer.size());

  // Held to the end, so block commands see the contents one at a time. The task is also completed
  // under it, so that completion must not call back into this disk on the same thread.
  std::lock_guard lock(mutex_);
  switch (block->operation) {
    case BlockOperation::kRead:
      std::memcpy(buffer.data(), blocks_.data() + offset, available);
      return Good(task, moved);
    case BlockOperation::kWrite:
    case BlockOperation::kWriteAndVerify:
      // A shorter data-out than the CDB asks for writes what came; the engine reports the
      // overflow.
      std::memcpy(blocks_.data() + offset, buffer.data(), available);
      return Good(task, moved);
    case BlockOperation::kVerify: {
      // Without a byte check nothing is compared; the range check above is the whole verification.
      if (block->byte_check == 0) return Good(task, 0);
      if (block->byte_check == 2) {
        return Fail(task, ssc::kSenseInvalidFieldInCdb, ssc::FieldPointer{1, 2});
      }
      // BYTCHK 1 compares every block sent, 3 compares the one block sent with each block.
      const uint64_t sent = block->byte_check == 1 ? bytes : kBlockSize;
      // Keeps the comparison below from reading past the end of the buffer.
      if (buffer.size() < sent) return Fail(task, ssc::kSenseInvalidFieldInCdb);
      for (uint64_t at = 0; at < bytes; ++at) {
        // For a byte check of 3 the index wraps at each block, so the one block sent is reused for
        // the entire range.
        const uint8_t expected = buffer[block->byte_check == 1 ? at : at % kBlockSize];
        if (blocks_[offset + at] != expected) {
          // Reports the offset of the first differing byte, counted from the start of the verified
          // range rather than of the disk.
          return Fail(task, ssc::kSenseMiscompareDuringVerify, {}, at);
        }
      }
      return Good(task, uint32_t(sent));
    }
    case BlockOperation::kWriteSame: {
      // One block of data is needed as the pattern, unless the command says none is sent and zeros
      // are written.
      if (!block->no_data_out && buffer.size() < kBlockSize) {
        return Fail(task, ssc::kSenseInvalidFieldInCdb);
      }
      for (uint64_t at = 0; at < bytes; at += kBlockSize) {
        if (block->no_data_out) {
          std::memset(blocks_.data() + offset + at, 0, kBlockSize);
        } else {
          std::memcpy(blocks_.data() + offset + at, buffer.data(), kBlockSize);
        }
      }
      // Reports the data received, not the data written: one block, even when it was repeated over
      // 100.
      return Good(task, block->no_data_out ? 0 : kBlockSize);
    }
    // The contents live in memory, so there is nothing to flush or fetch once the range has been
    // checked.
    case BlockOperation::kSynchronizeCache:
    case BlockOperation::kPreFetch:
      return Good(task, 0);
    // The decoder knows these two operations but this disk does not carry them out, so they are
    // refused like an unknown opcode.
    case BlockOperation::kOrWrite:
    case BlockOperation::kCompareAndWrite:
      return Fail(task, ssc::kSenseInvalidOpcode);
  }
}

}  // namespace storage_service::iscsi
