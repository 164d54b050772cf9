/*
 * Brackets the copy of one region with two calls that share only the partner's state. The clear
 * has to come before the read, so that a client write marked during the copy keeps its mark.
 */
#include "mirror_plugin/link/sync/sync_task_region.h"

#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

void ClearSyncTaskRegion(CHAPartnerNode* partner, const char* name, const char* clear_failure_line,
                         uint64_t first_sector, uint32_t sectors) {
  if (!partner->IsSyncStorageBitMapInitialized()) return;
  const uint32_t cleared = partner->MarkSyncStorageRegion(first_sector, sectors, false);
  if (cleared != os::kErrorSuccess) {
    LogAlways(clear_failure_line, name, static_cast<int>(cleared));
    partner->DeinitializeSyncStorageBitMap();
  }
}

void EndSyncTaskRegion(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                       const SyncTaskEnd& end) {
  if (end.failed) {
    LogAlways("%s: The 0x%p synchronization task has been failed!", end.name, end.task);
    // Asked again here because a failed clear or mark, perhaps another task's, may have dropped
    // the bitmap since.
    if (partner->IsSyncStorageBitMapInitialized()) {
      const uint32_t marked = partner->MarkSyncStorageRegion(end.first_sector, end.sectors, true);
      if (marked != os::kErrorSuccess) {
        LogAlways(end.mark_failure_line, end.name, static_cast<int>(marked));
        partner->DeinitializeSyncStorageBitMap();
      }
    }
    // A task that failed without a failed read, such as one with no buffer, raises no storage
    // event.
    if (end.storage_failed) {
      HANotification event;
      event.NotifyNumber = HA_NN_STORAGE_IO_OPERATION_FAILED;
      event.ulPartnerNodeId = partner->GetID();
      device->AddEventToQueue(event);
    }
  }
  // Runs with or without a bitmap; after progress 1024, a failure at 256 sets it to 256, and a
  // later success at 2000 leaves it there.
  partner->RecordSyncTaskOutcome(end.first_sector, end.failed);
}

}  // namespace duplane
