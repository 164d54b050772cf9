// Executes the SCSI commands of a plain disk against an image file: one LUMIVANE_SCSI_COMMAND
// at a time per call, synchronously, leaving the status, the sense data and the transfer length
// in the record (it does not call the record's completion routine).
//
// Commands: TEST UNIT READY, REQUEST SENSE, INQUIRY (standard and the pages of
// disk_description.h), MODE SENSE(6) and (10), MODE SELECT(6) and (10) of the Caching page's WCE
// (a writable image switches between write-back and write-through with it),
// READ CAPACITY(10) and (16), READ, WRITE, WRITE
// AND VERIFY and VERIFY (6, 10, 12, 16), WRITE SAME(10) and (16) (with UNMAP), UNMAP,
// SYNCHRONIZE CACHE(10) and (16), REPORT SUPPORTED OPERATION CODES, the vendor shadow-copy
// command 0xF1 (vss_command.h), and the logical unit and target resets (the table of
// supported_commands.h lists them). Anything else is refused with ILLEGAL REQUEST,
// INVALID COMMAND OPERATION CODE.
//
// Data-in commands fill at most the command's buffers; m_DataTransferLength then holds what the
// CDB moves, which exceeds the buffers when the initiator gave too little room. Data-out
// commands write the whole blocks their buffers hold. Execute may run on many threads at once.
#pragma once

#include <optional>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/session_flushes.h"
#include "platform/image_device/scsi/block_cdb.h"
#include "platform/image_device/scsi/disk_description.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

class DiskExecutor {
 public:
  // `description` without the capacity, which comes from `reader` at each command. READ and
  // VERIFY read through `reader` (the file itself when null). Both must outlive the executor.
  DiskExecutor(ImageFile& file, DiskDescription description,
               const BlockReader* reader = nullptr);
  DiskExecutor(const DiskExecutor&) = delete;
  DiskExecutor& operator=(const DiskExecutor&) = delete;

  void Execute(ssc::LUMIVANE_SCSI_COMMAND& command) const;
  // Carries out a READ of the image whose blocks the system's cache holds, without waiting for
  // the disk, and true; false, with the record untouched but for its buffers, for any other
  // command or when some block would have to come from the disk (Execute then takes it).
  bool ExecuteCachedRead(ssc::LUMIVANE_SCSI_COMMAND& command) const;

  // Whether `command` is a WRITE of the image that the system's cache takes as it stands: the
  // cache on, no FUA, blocks within the capacity (Execute carries it out; this only tells).
  bool IsCachedWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) const;
  // Whether `command` is a WRITE of the image written through (the cache off), blocks within
  // the capacity: one that CopyThroughWrite may copy where it arrives, to be completed by
  // FinishThroughWrite once a flush of the file covered it, with no thread waiting for it.
  bool IsThroughWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) const;
  // Copies such a WRITE into the system's cache: true when it then awaits the flush, false when
  // it was refused (its status set).
  bool CopyThroughWrite(ssc::LUMIVANE_SCSI_COMMAND& command) const;
  // Ends a copied WRITE with the result of the flush that covered it.
  void FinishThroughWrite(ssc::LUMIVANE_SCSI_COMMAND& command, os::ErrorCode flushed) const;

  // Whether writes may sit in the system's cache until SYNCHRONIZE CACHE (shown as WCE).
  bool write_back() const { return file_.write_back(); }
  // A session of the nexus ended: what its SYNCHRONIZE CACHEs were told is forgotten
  // (SessionFlushes).
  void SessionEnded(const Nexus& nexus) { session_flushes_.SessionEnded(nexus); }

 private:
  DiskDescription Current() const;
  // The WRITE `command` is, when it writes the image itself within its capacity.
  std::optional<BlockCommand> ImageWrite(const ssc::LUMIVANE_SCSI_COMMAND& command) const;

  ImageFile& file_;
  const BlockReader& reader_;
  const DiskDescription description_;
  mutable SessionFlushes session_flushes_{file_};
};

}  // namespace image_device
