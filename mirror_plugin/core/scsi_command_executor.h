// SscScsiCommandExecutorEx: the interface through which the copy-offload code runs SCSI
// commands on a device and on the LUNs it opens by their identification. The mirrored device
// implements it; the completion-callback execute and the LUN size are the interface's own.
// Its operations may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

using LunObject = void*;
inline constexpr uint32_t kCscdDescriptorLength = 32;

class SscScsiCommandExecutorEx {
 public:
  SscScsiCommandExecutorEx() = default;
  SscScsiCommandExecutorEx(const SscScsiCommandExecutorEx&) = delete;
  SscScsiCommandExecutorEx& operator=(const SscScsiCommandExecutorEx&) = delete;

  // Runs `command` on this device: true once it has completed, false when it was not sent.
  virtual bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) = 0;
  // Takes a command of this device back after its completion: true.
  virtual bool onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) = 0;
  // The LUN that a 32-byte CSCD identification descriptor names, or null.
  virtual LunObject openDeviceLun(const uint8_t* descriptor) = 0;
  // Runs `command` on an opened LUN: whether the service ran it.
  virtual bool execScsiCommandEx(LunObject lun, ssc::LUMIVANE_SCSI_COMMAND* command) = 0;
  // execScsiCommandEx, then `completion`(context) once more.
  bool execScsiCommandEx(LunObject lun, ssc::LUMIVANE_SCSI_COMMAND* command,
                         ssc::CompletionRoutine completion, void* context) {
    const bool ran = execScsiCommandEx(lun, command);
    if (completion != nullptr) completion(context);
    return ran;
  }
  // This device's capacity in logical blocks and its block size, from INQUIRY and READ
  // CAPACITY(10), or (16) for a device past 2^32 - 1 blocks, run through execScsiCommand:
  // false, the outputs unset, when the device does not answer them.
  virtual bool getDeviceLunSize(uint64_t* capacity, uint32_t* block_size);
  virtual void closeDeviceLun(LunObject lun) = 0;
  // This device's CSCD identification descriptor for `designator_type` into 32 bytes.
  virtual bool getDeviceCSCDDescriptor(uint8_t designator_type, uint8_t* descriptor) = 0;
  virtual ~SscScsiCommandExecutorEx() = default;
};

}  // namespace duplane
