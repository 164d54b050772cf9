// The steps of a partner's synchronisation request where an asynchronous replica takes part:
// such a synchronisation is always whole (from a snapshot where the storage keeps them), a
// replica that becomes the source first throws away what the synchronous nodes never had, and a
// replica is synchronized only by the node that replicates to it.
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"

namespace duplane {
namespace {

constexpr uint32_t kNotTheReplicator = 4320;

}  // namespace

uint32_t CHADevice::ChooseReplicaSynchronization(const char* method, bool requester_is_replica,
                                                 uint32_t* type, uint32_t* last_snapshot) {
  const bool snapshots = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
  *type = snapshots ? HA_SYNC_TYPE_FULL_SNAPSHOT : HA_SYNC_TYPE_FULL;
  LogDetail(
      "%s: The synchronization type was set to 'FULL', because an asynchronous replica is "
      "involved.",
      method);
  // Only a run from a storage snapshot starts from one; a whole copy of a storage without
  // snapshots needs none, and this node's list then is its tracker's or its replicator's.
  if (*type != HA_SYNC_TYPE_FULL_SNAPSHOT || (!requester_is_replica && *last_snapshot != 0)) {
    return kPartnerResultSuccess;
  }
  std::vector<SnapshotInformation> list;
  if (GetSnapshots_i(&list, true, true) != 0) {
    LogAlways("%s: Unable to enumerate an existing snapshots.", method);
    return kPartnerResultFailed;
  }
  // The newest whole snapshot that is no synchronisation's own.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->status == kSnapshotCreated && it->type != kSnapshotTypeTemporary) {
      *last_snapshot = it->sync_id;
      break;
    }
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::PrepareReplicaAsSource(const char* method, uint32_t last_snapshot) {
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetNodeType() == SYNCH_MIRROR &&
        partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
      LogAlways(
          "%s: Unable to start a synchronization, one of the synchronous partners is still "
          "synchronized!",
          method);
      return kPartnerResultFailed;
    }
  }
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    // The replication progress is the tracker's; without one there is none to clear.
    if (m_StorageDevice.Revert(last_snapshot) != 0) {
      LogAlways(
          "%s: Unable to start a synchronization, unable to revert the storage to the %u "
          "snapshot!",
          method, last_snapshot);
      return kPartnerResultFailed;
    }
    return kPartnerResultSuccess;
  }
  // Without snapshots the replica's log holds what it got beyond the synchronous nodes; with no
  // tracker running there is no log whose end could be trimmed.
  LogAlways("%s: Unable to start a synchronization, unable to trim the end of the log!", method);
  return kPartnerResultFailed;
}

uint32_t CHADevice::PrepareReplicaRequester(const char* method, CHAPartnerNode* requester,
                                            uint32_t restart) {
  const uint32_t replicator =
      header_
          ? header_->GetNamedNode(requester->Name(), false).GetOrAddChild("replicator").GetNumber()
          : 0;
  if (!header_ || replicator != priority_) {
    LogAlways(
        "%s: Unable to synchronize the \"%s\" replica. Only the replicator is able to "
        "execute this request.",
        method, requester->Name());
    return kNotTheReplicator;
  }
  const bool reset = restart == 0 && m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0;
  if (const uint32_t prepared = EnableTracking(false, reset); prepared != 0) {
    LogAlways("%s: Unable to prepare the tracker!", method);
    return prepared;
  }
  return kPartnerResultSuccess;
}

void CHADevice::StartReplicaFullCopy(CHAPartnerNode* replica) {
  static const char kName[] = "CHADevice::StartReplicaFullCopy";
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (replica->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING) return;
  if (get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED ||
      !replica->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
    LogAlways("%s: The asynchronous replica '%s' needs a full synchronisation; it waits until "
              "this node is synchronized and reaches it.",
              kName, replica->Name());
    return;
  }
  // The tracker that asks has suspended itself; the copy's start resets and resumes it. Called
  // on the tracker's own thread, this switches nothing of the tracker itself, only the device's
  // view of it.
  tracker_state = static_cast<uint32_t>(TrackerState::kSuspended);
  uint32_t type = 0, last_snapshot = 0;
  if (ChooseReplicaSynchronization(kName, true, &type, &last_snapshot) != kPartnerResultSuccess) {
    return;
  }
  if (const uint32_t started = StartSynchronizationOf(kName, replica, type, last_snapshot, 0);
      started != os::kErrorSuccess) {
    LogAlways("%s: Unable to start the full synchronisation of the asynchronous replica '%s' "
              "(%u); it is asked again later.",
              kName, replica->Name(), started);
    return;
  }
  LogAlways("%s: The full synchronisation of the asynchronous replica '%s' has started.", kName,
            replica->Name());
}

}  // namespace duplane
