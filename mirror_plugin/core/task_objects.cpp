#include "mirror_plugin/core/task_objects.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {

SnapshotInformation NewSnapshotInformation() {
  SnapshotInformation record;
  std::memset(&record, 0, sizeof record);
  record.type = kSnapshotTypeUser;
  std::snprintf(record.creation_time, sizeof record.creation_time, "%" PRIu64, uint64_t{0});
  record.final_byte = 255;
  return record;
}

bool ReadSnapshotInformation(const void* data, size_t length, SnapshotInformation* out) {
  if (data == nullptr ||
      (length != sizeof(SnapshotInformation) && length != kSnapshotInformationOldSize)) {
    return false;
  }
  SnapshotInformation record = NewSnapshotInformation();
  std::memcpy(&record, data, length);
  *out = record;
  return true;
}

uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenInitFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
  return 1;
}
uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenExecFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
  return 1;
}
void CHADeviceSscFilterExtendedCopyODX::onReceiveRODTokenInfoFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
}
uint8_t CHADeviceSscFilterExtendedCopyODX::onCopyAbortOperationFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (copy_manager == nullptr) {
    ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
    return 1;
  }
  CCopyOperationAbort abort(copy_manager, command);
  return static_cast<uint8_t>(copy_manager->CopyOperationAbort(&abort));
}

}  // namespace duplane
