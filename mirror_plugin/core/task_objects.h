// The objects of the device core that the asynchronous tasks work on beside the underlying
// storage (ha_storage_device.h): the changed-block tracker (mirror_plugin/tracker) and the
// copy-offload filter, with the snapshot list's entry; the critical section shared by all nodes
// has its own file (distributed_critical_section.h) and a partner node is the partner link's
// (partner_node.h). The filter's behaviour comes with the filters; here it answers as a node
// without copy offload, and every operation is virtual so that the core (and a test) can give
// its own. Each may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class CCopyManager;

// A new record: all zero but type 1, creation time "0" and the last byte 255.
SnapshotInformation NewSnapshotInformation();

// The record read from `length` bytes of either form (833 or 832; a shorter form keeps the new
// record's last byte): false for any other length, `*out` untouched.
bool ReadSnapshotInformation(const void* data, size_t length, SnapshotInformation* out);

// The id of a snapshot in the storage's metadata: the sync id in the upper 32 bits, the type in
// the lower.
constexpr uint64_t SnapshotUniqueId(uint32_t sync_id, uint32_t type) {
  return (static_cast<uint64_t>(sync_id) << 32) | type;
}

struct CHADeviceSscFilterExtendedCopyODX {
  CHADeviceSscFilterExtendedCopyODX() = default;
  virtual ~CHADeviceSscFilterExtendedCopyODX() = default;
  CHADeviceSscFilterExtendedCopyODX(const CHADeviceSscFilterExtendedCopyODX&) = delete;
  CHADeviceSscFilterExtendedCopyODX& operator=(const CHADeviceSscFilterExtendedCopyODX&) = delete;
  // Each leaves SCSI status and sense in the command; the first two return an 8-bit result.
  virtual uint8_t onPopulateTokenInitFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint64_t request_id);
  virtual uint8_t onPopulateTokenExecFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint32_t request_id);
  virtual void onReceiveRODTokenInfoFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The abort of the copy operation that `command`'s CDB names, against the copy manager's
  // operations (refused without one); its 8-bit result.
  virtual uint8_t onCopyAbortOperationFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The service's copy manager, set with the device's SCSI extensions.
  CCopyManager* copy_manager = nullptr;
};

}  // namespace duplane
