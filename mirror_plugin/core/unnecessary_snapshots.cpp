// The synchronous snapshots the device no longer needs: which must stay (the newest one, those
// still flagged in use, and those a partner's next fast synchronisation starts from), and the
// deletion of the others here and on the synchronized partners.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/snapshot_descriptors.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// The flagged user and synchronous snapshots of `list` appended to `out`.
void AddFlagged(const std::vector<SnapshotInformation>& list,
                std::vector<SnapshotInformation>* out) {
  for (const SnapshotInformation& snapshot : list) {
    if (IsCopiedSnapshotType(snapshot.type) && snapshot.flags != 0) out->push_back(snapshot);
  }
}

// The newest synchronous snapshot taken after the snapshot of `sync_id`, searched from the end
// of `list`: none when that snapshot is missing or the newest.
const SnapshotInformation* SynchronousSnapshotAfter(const std::vector<SnapshotInformation>& list,
                                                    uint32_t sync_id) {
  size_t found = list.size();
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].sync_id == sync_id) {
      found = i;
      break;
    }
  }
  if (found + 1 >= list.size()) return nullptr;
  for (size_t i = list.size(); i-- > found + 1;) {
    if (list[i].type == kSnapshotTypeSynchronous) return &list[i];
  }
  return nullptr;
}

}  // namespace

uint32_t CHADevice::GetSynchronousHASnapshotListExcludedForDeletion(
    std::vector<SnapshotInformation>* out, uint32_t local_only) {
  static constexpr char kName[] = "CHADevice::GetSynchronousHASnapshotListExcludedForDeletion";
  FunctionTracer tracer(kName);
  out->clear();
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0) return os::kErrorSuccess;
  std::vector<SnapshotInformation> local;
  if (const uint32_t read = m_StorageDevice.GetSnapshotsList(&local, true);
      read != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to get a list of snapshots (0x%x)!", kName, read);
    return read;
  }
  // The newest snapshot that outlives this deletion, when it is a synchronous one: the marked
  // snapshots after it go now, and it is the nodes' common point once they are gone.
  if (const auto newest = std::find_if(local.rbegin(), local.rend(),
                                       [](const SnapshotInformation& snapshot) {
                                         return snapshot.type != kSnapshotTypeMarkedForDeletion;
                                       });
      newest != local.rend() && newest->type == kSnapshotTypeSynchronous) {
    out->push_back(*newest);
  }
  if (node_type() == SYNCH_MIRROR) {
    AddFlagged(local, out);
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    std::vector<CHAPartnerNode*> partners;
    GetPartnerNodes(&partners, kNodesSynchronous);
    for (CHAPartnerNode* partner : partners) {
      std::vector<SnapshotInformation> theirs;
      if (local_only == 0 && partner->SendGetSnapshotsListCommand(&theirs) == os::kErrorSuccess) {
        AddFlagged(theirs, out);
      }
      if (const SnapshotInformation* next =
              SynchronousSnapshotAfter(local, partner->GetLastSynchronousSnapshotID())) {
        out->push_back(*next);
      }
    }
  }
  for (size_t i = 0; i < out->size(); ++i) {
    const SnapshotInformation& kept = (*out)[i];
    LogDetail("%s: Snapshot[%zu], sync ID = 0x%x, int ID = 0x%x name = '%s', des = '%s', time = "
              "%" PRIu64,
              kName, i, kept.sync_id, kept.internal_id, kept.name, kept.description,
              SnapshotCreationTime(kept));
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::DeleteUnnecessarySnapshots() {
  static constexpr char kName[] = "CHADevice::DeleteUnnecessarySnapshots";
  FunctionTracer tracer(kName);
  // The partner list's lock before section 0xCCC2, in the order every other snapshot operation
  // takes them, so that two of them cannot hold one each and wait for the other.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  std::vector<CHAPartnerNode*> partners;
  const bool synchronizing = SynchronousPartnersWithOneSynchronizing(&partners);
  const bool synchronous_node = node_type() == SYNCH_MIRROR;
  if (synchronous_node && synchronizing) return os::kErrorInvalidState;
  CDistributedCriticalSectionScope snapshot_list(
      synchronous_node && locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  std::vector<SnapshotInformation> excluded;
  if (const uint32_t listed = GetSynchronousHASnapshotListExcludedForDeletion(&excluded, 0);
      listed != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to get a list of excluded snapshots (0x%x)!",
              kName, listed);
    return listed;
  }
  std::vector<uint32_t> kept;
  for (const SnapshotInformation& snapshot : excluded) kept.push_back(snapshot.sync_id);
  uint32_t deleted = os::kErrorSuccess;
  const uint32_t tracking = tracker_state.load();
  if (tracking != 1 && tracking != 2) {
    deleted = m_StorageDevice.DeleteSnapshots(kSnapshotTypeSynchronous, kept);
    if (deleted == os::kErrorSuccess) {
      deleted = m_StorageDevice.DeleteSnapshots(kSnapshotTypeMarkedForDeletion, kept);
    }
  } else if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0 &&
             change_tracker != nullptr) {
    deleted = change_tracker->DeleteStorageSnapshotsExcept(kSnapshotTypeSynchronous, kept);
    if (deleted == os::kErrorSuccess) {
      deleted = change_tracker->DeleteStorageSnapshotsExcept(kSnapshotTypeMarkedForDeletion, kept);
    }
  } else {
    deleted = os::kErrorLogStateInvalid;
  }
  if (deleted != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to remove intermediate snapsots (0x%x)!", kName,
              deleted);
    return deleted;
  }
  if (!synchronous_node) return os::kErrorSuccess;
  // The partners delete both kinds as this node did: the marked snapshots too, which would
  // otherwise pile up there.
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
    for (const uint32_t type : {kSnapshotTypeSynchronous, kSnapshotTypeMarkedForDeletion}) {
      const uint64_t task_id = GetUniqueAsyncTaskID();
      if (const uint32_t sent =
              partner->SendAsyncDeleteSnapshotsWithExceptionsCommand(kept, task_id, type);
          sent != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, unable to send a request to the '%s' node (0x%x)!",
                  kName, partner->Name(), sent);
        break;
      }
      if (const uint32_t waited = partner->WaitAsyncTask(task_id); waited != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, WaitAsyncTask(0x%" PRIx64
                  ") failed for the '%s' node, error code 0x%x!",
                  kName, task_id, partner->Name(), waited);
      }
    }
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
