/*
 * Carries a SCSI command to its handler, with shorter paths for plain READs and WRITEs of the
 * image itself. Execute takes any command to its end. ExecuteCachedRead serves a READ from memory
 * or leaves it to Execute, while a WRITE that IsThroughWrite accepts can be split into
 * CopyThroughWrite, a flush, and FinishThroughWrite. The short paths are closed when the reader is
 * something other than the file. Capacity and cache state are fetched anew for each command, so
 * growth or a MODE SELECT shows in the next one.
 */
#include "platform/image_device/disk/disk_executor.h"

#include <algorithm>

#include "platform/image_device/disk/command_context.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/mode_select.h"
#include "platform/wire/vss/vss_command.h"

namespace image_device {

// With no reader given, reader_ refers to the same object as file_; the comparisons of their
// addresses below tell the image itself from a snapshot.
DiskExecutor::DiskExecutor(ImageFile& file, DiskDescription description,
                           const BlockReader* reader)
    : file_(file), reader_(reader != nullptr ? *reader : file), description_(std::move(description)) {}

DiskDescription DiskExecutor::Current() const {
  DiskDescription disk = description_;
  // The capacity is that of what is read, while the cache state is the file's.
  disk.blocks = reader_.blocks();
  disk.read_only = description_.read_only || file_.options().read_only;
  disk.write_back_cache = file_.write_back();
  // A snapshot shown read-only has no cache of its own to switch.
  disk.write_cache_changeable = !disk.read_only &&
                                &reader_ == static_cast<const BlockReader*>(&file_);
  return disk;
}

std::optional<BlockCommand> DiskExecutor::ImageWrite(
    const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (command.m_Function != ssc::kFunctionExecute ||
      &reader_ != static_cast<const BlockReader*>(&file_)) {
    return std::nullopt;
  }
  // A CdbLength of 0 means unknown and gives all 16 bytes; 10 stays 10, and 32 is cut to 16.
  const size_t cdb_length = command.CdbLength == 0 ? 16 : std::min<size_t>(command.CdbLength, 16);
  const auto block = DecodeBlockCommand({command.m_Cdb, cdb_length});
  // Failing a test here refuses nothing: the command just goes the full way through Execute, which
  // sets its status. A WRITE of no blocks goes that way too.
  if (!block || block->operation != BlockOperation::kWrite || block->protect != 0 ||
      block->blocks == 0 || block->blocks > description_.max_transfer_blocks ||
      !WithinCapacity(block->lba, block->blocks, file_.blocks())) {
    return std::nullopt;
  }
  return block;
}

bool DiskExecutor::IsCachedWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (!file_.write_back()) return false;
  const auto block = ImageWrite(command);
  // A WRITE with FUA must be on the disk before it completes, so the cache alone cannot take it.
  return block && !block->fua;
}

bool DiskExecutor::IsThroughWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  // FUA makes no difference here: with the cache off, each such WRITE awaits a flush anyway.
  return !file_.write_back() && ImageWrite(command).has_value();
}

bool DiskExecutor::CopyThroughWrite(ssc::LUMIVANE_SCSI_COMMAND& command) const {
  const auto block = ImageWrite(command);
  // Any other command is carried out in full on the spot; false then means that it is complete and
  // must not go to FinishThroughWrite.
  if (!block) {
    Execute(command);
    return false;
  }
  const size_t cdb_length = command.CdbLength == 0 ? 16 : std::min<size_t>(command.CdbLength, 16);
  const DiskDescription disk = Current();
  return CopyWrite({command, {command.m_Cdb, cdb_length}, file_, reader_, disk, session_flushes_},
                   *block);
}

void DiskExecutor::FinishThroughWrite(ssc::LUMIVANE_SCSI_COMMAND& command,
                                      os::ErrorCode flushed) const {
  // The capacity may have grown since the copy, never shrunk: the WRITE decodes as it did.
  const size_t cdb_length = command.CdbLength == 0 ? 16 : std::min<size_t>(command.CdbLength, 16);
  // The decoded command is used without a test, so this may only follow a CopyThroughWrite that
  // returned true, with the CDB unchanged since.
  FinishCopiedWrite(command, *DecodeBlockCommand({command.m_Cdb, cdb_length}), flushed);
}

bool DiskExecutor::ExecuteCachedRead(ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (command.m_Function != ssc::kFunctionExecute ||
      &reader_ != static_cast<const BlockReader*>(&file_)) {
    return false;
  }
  const size_t cdb_length = command.CdbLength == 0 ? 16 : std::min<size_t>(command.CdbLength, 16);
  const auto block = DecodeBlockCommand({command.m_Cdb, cdb_length});
  // What is refused, and reads of no block, take the full path.
  if (!block || block->operation != BlockOperation::kRead || block->protect != 0 ||
      block->blocks == 0 || block->blocks > description_.max_transfer_blocks ||
      !WithinCapacity(block->lba, block->blocks, file_.blocks())) {
    return false;
  }
  const uint64_t bytes = block->blocks * kBlockSize;
  const ssc::CommandData data(command);
  bool cached = true;
  // Copies no more than the buffers hold: a READ of 8192 bytes into 4096 bytes of buffers needs
  // only the first 4096 in the cache, yet reports 8192 as its length. The first segment that
  // misses ends the walk; what was copied before it stays in the buffers, and the status is still
  // unset.
  data.ForEachSegment(0, std::min<uint64_t>(bytes, data.size()),
                      [&](std::span<uint8_t> segment, size_t offset) {
                        cached = file_.ReadCached(block->lba * kBlockSize + offset, segment.data(),
                                                  segment.size());
                        return cached;
                      });
  if (!cached) return false;
  ssc::CompleteGood(command, static_cast<uint32_t>(bytes));
  return true;
}

void DiskExecutor::Execute(ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (command.m_Function == ssc::kFunctionLogicalUnitReset ||
      command.m_Function == ssc::kFunctionTargetReset) {
    // Commands run to their end here, so a reset has nothing to take back.
    command.m_ResetDone = 1;
    return ssc::CompleteGood(command, 0);
  }
  if (command.m_Function != ssc::kFunctionExecute) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidOpcode);
  }
  const size_t cdb_length = command.CdbLength == 0 ? 16 : std::min<size_t>(command.CdbLength, 16);
  const DiskDescription disk = Current();
  const CommandContext context{command, {command.m_Cdb, cdb_length}, file_, reader_, disk,
                               session_flushes_};

  // The block decoder has the first say; the switch sees only the CDBs it did not take.
  if (auto block = DecodeBlockCommand(context.cdb)) return ExecuteBlockCommand(context, *block);
  switch (command.m_Cdb[0]) {
    case 0x00: return ssc::CompleteGood(command, 0);  // TEST UNIT READY
    case 0x03: return ExecuteRequestSense(context);
    case 0x12: return ExecuteInquiry(context);
    case ssc::kModeSelect6:
    // The file is passed beside the context, which holds it as const, because switching the cache
    // changes it.
    case ssc::kModeSelect10: return ExecuteModeSelect(context, file_);
    case 0x1A: return ExecuteModeSense(context, false);
    case 0x25: return ExecuteReadCapacity10(context);
    case 0x42: return ExecuteUnmap(context);
    case 0x5A: return ExecuteModeSense(context, true);
    case 0x9E: return ExecuteServiceActionIn16(context);
    case 0xA3: return ExecuteMaintenanceIn(context);
    case vss_protocol::kVssOperationCode: return ExecuteVssCommand(context);
    default: return ssc::CompleteWithSense(command, ssc::kSenseInvalidOpcode);
  }
}

}  // namespace image_device
