// The synchronous snapshots that every data node of the device holds under one sync id: their
// deletion on all nodes, and the local list brought in line with a synchronizer's.
#include <cinttypes>
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint8_t kShutdownSnapshotDeletionFailed = 5;  // the ping shutdown's reason

// States 1 and 2 both send a deletion to the change tracker, provided the tracker exists; any
// other state goes to the storage device.
bool InTrackerMode(uint32_t tracker_state) { return tracker_state == 1 || tracker_state == 2; }

}  // namespace

// Deletes here first and only then asks the partners, one at a time, waiting for each one's task.
// A partner's failure does not undo the local deletion or change the result: the method still
// returns success unless this node itself is shut down on the way.
uint32_t CHADevice::DeleteSynchronousSnapshot(uint32_t sync_id) {
  static constexpr char kName[] = "CHADevice::DeleteSynchronousSnapshot";
  FunctionTracer tracer(kName);
  // Held to the end of the method, because the raw partner pointers gathered below are still used
  // in the last loop.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  // One synchronizing partner refuses the whole call, before anything is deleted on any node.
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING) return os::kErrorInvalidState;
  }
  const bool synchronous_node = node_type() == SYNCH_MIRROR;
  // Taken second, after the snapshots section, and only on a synchronous node.
  // SynchronizeSnapshotList holds the same section while it compares and deletes.
  CDistributedCriticalSectionScope snapshot_list(
      synchronous_node && locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  if (synchronous_node && !get_is_node_active()) {
    LogAlways("%s: Unable to create a snapshot. '%s' node is inactive.!", kName,
              TargetName().c_str());
    return os::kErrorBadUnit;
  }
  uint32_t deleted = 0;
  if (InTrackerMode(tracker_state) && change_tracker != nullptr) {
    // The tracker takes the id as bytes, lowest first: sync id 0x01020304 is passed as 04 03 02
    // 01.
    uint8_t id[4];
    PutLittleEndian(id, sync_id, sizeof id);
    deleted = change_tracker->DeleteSnapshots(id, sizeof id);
  } else {
    deleted = m_StorageDevice.DeleteSnapshotBySyncId(sync_id);
  }
  // The caller gets one general error and the log keeps the exact code. No partner has been asked
  // yet, so their snapshots stay.
  if (deleted != os::kErrorSuccess) {
    LogAlways("%s: The storage device has failed to remove a snapshot (0x%x), error code 0x%x!",
              kName, sync_id, deleted);
    return os::kErrorDiskOperationFailed;
  }
  if (!synchronous_node) return os::kErrorSuccess;
  for (CHAPartnerNode* partner : partners) {
    const uint64_t task_id = GetUniqueAsyncTaskID();
    if (partner->GetNodeType() == ASYNCH_REPLICA || !partner->IsExistValidConnection(1)) continue;
    uint32_t status = 0;
    uint32_t error = 0;
    uint32_t failure = partner->SendAsyncDeleteSyncSnapshotCommand(task_id, sync_id);
    if (failure == os::kErrorSuccess) {
      // Two results come back: the return value tells whether the task could be followed, and
      // `status` how the deletion itself ended.
      failure = partner->PollAsyncTask(kName, task_id, &status, &error);
      if (failure != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, SendGetAsyncTaskStatusCommand() failed, error code "
                  "0x%x!",
                  kName, failure);
      } else if (status == os::kErrorSuccess) {
        LogDetail("%s: Snapshot deletion task 0x%" PRIx64 " has been complete.", kName, task_id);
      } else {
        LogAlways("%s: Snapshot deletion task 0x%" PRIx64
                  " has been failed, status 0x%x, error code 0x%x",
                  kName, task_id, status, error);
        // From here a task that ran and failed is handled like a command that could not be sent.
        failure = status;
      }
    }
    if (failure == os::kErrorSuccess) continue;
    // This code alone is treated as a link failure. Solving it may shut this node instead of the
    // partner, and then the remaining partners are not asked.
    if (failure == os::kErrorFunctionFailed) {
      bool current_shut = false;
      SolvePartnerCmdSendFailure(partner, &current_shut);
      if (current_shut) {
        LogAlways("%s: EXITing with failure(failed), current node '%s' has been shut!", kName,
                  TargetName().c_str());
        return os::kErrorBadUnit;
      }
      continue;
    }
    LogAlways("%s: The '%s' partner has failed to remove a snapshot!", kName, partner->Name());
    LogAlways("%s: Try to send shutdown command to partner node...", kName);
    // The partner is shut down on this side only once the shutdown command has been sent to it;
    // otherwise its state is left alone and the loop moves on.
    if (partner->SendHeartbeatPingShutdownCommand(kShutdownSnapshotDeletionFailed, false) ==
        os::kErrorSuccess) {
      partner->ShutdownNode(false);
      UpdateHdrStatus(partner, 0, false, false);
    }
  }
  return os::kErrorSuccess;
}

// Works in one direction: it removes local snapshots that the partner lacks and never fetches
// those missing here. A failed deletion ends the run, but earlier deletions stand, so a repeated
// call takes up what is left.
uint32_t CHADevice::SynchronizeSnapshotList(CHAPartnerNode* partner) {
  static constexpr char kName[] = "CHADevice::SynchronizeSnapshotList";
  FunctionTracer tracer(kName);
  CDistributedCriticalSectionScope snapshot_list(
      locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  std::vector<SnapshotInformation> local;
  if (const uint32_t read = m_StorageDevice.GetSnapshotsList(&local, true); read != 0) {
    LogAlways("%s: EXITing with failure, m_StorageDevice.GetSnapshotsList() failed, error code %d!",
              kName, static_cast<int>(read));
    return read;
  }
  std::vector<SnapshotInformation> remote;
  // A synchronizer whose storage holds no snapshot answers an empty list, which the sender
  // reports as 1287: that is a list to match against, not a failure, or no node could ever be
  // restored from a synchronizer without snapshots.
  if (const uint32_t read = partner->SendGetSnapshotsListCommand(&remote);
      read != 0 && read != os::kErrorUnidentifiedError) {
    // Any other error must end the call here: going on with an empty `remote` would make every
    // copied snapshot look unshared and remove it.
    LogAlways("%s: EXITing with failure, p_pPartnerNode->SendGetSnapshotsListCommand() failed, "
              "error code %d!",
              kName, static_cast<int>(read));
    return read;
  }
  for (const SnapshotInformation& snapshot : local) {
    if (!IsCopiedSnapshotType(snapshot.type)) continue;
    bool shared = false;
    // Nodes are matched by sync id, not by internal id. With local sync ids 5 and 7 and remote 7
    // and 9, 5 is removed, 7 stays and 9 is not added.
    for (const SnapshotInformation& theirs : remote) shared |= theirs.sync_id == snapshot.sync_id;
    if (shared) continue;
    if (snapshot.flags != 0) {
      LogAlways("%s: snapshot (sync id = 0x%x, id = 0x%x, name = '%s', desc = '%s', flags = 0x%x) "
                "is non-removable now.",
                kName, snapshot.sync_id, snapshot.internal_id, snapshot.name,
                snapshot.description, snapshot.flags);
      // It must no longer count as a synchronous snapshot; it stays for whoever holds it.
      m_StorageDevice.ChangeSnapshotMetaData(snapshot.internal_id, 0,
                                             kSnapshotTypeMarkedForDeletion);
      continue;
    }
    if (const uint32_t deleted = m_StorageDevice.DeleteSnapshot(snapshot.internal_id);
        deleted != 0) {
      LogAlways("%s: EXITing with failure, m_StorageDevice->DeleteSnapshot() failed, error code "
                "%d!",
                kName, static_cast<int>(deleted));
      return deleted;
    }
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
