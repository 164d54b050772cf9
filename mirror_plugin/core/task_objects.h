// The objects of the device core that the asynchronous tasks work on beside the underlying
// storage (ha_storage_device.h): the changed-block tracker (mirror_plugin/tracker) and the
// copy-offload filter (ha_odx_filter.h), with the snapshot list's entry; the critical section
// shared by all nodes has its own file (distributed_critical_section.h) and a partner node is the
// partner link's (partner_node.h). Each may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/ha_odx_filter.h"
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


}  // namespace duplane
