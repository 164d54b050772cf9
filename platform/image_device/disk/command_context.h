// What the command handlers of the disk executor share: the command, its CDB, the image and its
// description with the current capacity, and what its sessions' SYNCHRONIZE CACHEs were told.
// Internal to the disk executor.
#pragma once

#include <cstdint>
#include <span>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/session_flushes.h"
#include "platform/image_device/scsi/block_cdb.h"
#include "platform/image_device/scsi/disk_description.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

struct CommandContext {
  ssc::LUMIVANE_SCSI_COMMAND& command;
  std::span<const uint8_t> cdb;
  const ImageFile& file;
  const BlockReader& reader;    // what READ and VERIFY read: the file or a snapshot of it
  const DiskDescription& disk;  // blocks = the file's current capacity
  SessionFlushes& session_flushes;

  // Refuses the command with ILLEGAL REQUEST, INVALID FIELD IN CDB pointing at `byte` (and
  // `bit`, when one bit is meant).
  void RefuseField(uint16_t byte, int8_t bit = -1) const {
    const ssc::FieldPointer field{byte, bit};
    ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  void Refuse(ssc::SenseCode code) const { ssc::CompleteWithSense(command, code); }
};

// Copies the data-in `data`, cut at `allocation`, into the command's buffers (as far as they
// reach) and completes it GOOD with the cut length as its transfer length.
void FinishDataIn(ssc::LUMIVANE_SCSI_COMMAND& command, std::span<const uint8_t> data,
                  uint32_t allocation);

void ExecuteBlockCommand(const CommandContext& context, const BlockCommand& block);
// Copies a WRITE into the system's cache after the checks WRITE makes: true when it then waits
// for a flush (FinishCopiedWrite ends it), false when refused (its status set).
bool CopyWrite(const CommandContext& context, const BlockCommand& block);
// Ends a WRITE that CopyWrite copied with the result of the flush that covered it.
void FinishCopiedWrite(ssc::LUMIVANE_SCSI_COMMAND& command, const BlockCommand& block,
                       os::ErrorCode flushed);
void ExecuteUnmap(const CommandContext& context);
void ExecuteGetLbaStatus(const CommandContext& context);
void ExecuteVssCommand(const CommandContext& context);
void ExecuteInquiry(const CommandContext& context);
void ExecuteModeSense(const CommandContext& context, bool ten);
// MODE SELECT(6) or (10): switches `file` between write-back and write-through by WCE.
void ExecuteModeSelect(const CommandContext& context, ImageFile& file);
void ExecuteReadCapacity10(const CommandContext& context);
void ExecuteServiceActionIn16(const CommandContext& context);
void ExecuteRequestSense(const CommandContext& context);
void ExecuteMaintenanceIn(const CommandContext& context);

}  // namespace image_device
