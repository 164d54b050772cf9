// The user snapshots of the mirrored device as the control requests reach them: their list with
// the creations still running, their mount, their creation and deletion on all nodes as tasks,
// and their marking for the next deletion of unnecessary snapshots.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/snapshot_descriptors.h"
#include "mirror_plugin/core/snapshot_task_start.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/snapshot_tasks.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kSnapshotTaskListed[] =
    "%s: Snapshot creation failed, some other asycnhronous snapshot operation(type %u) is in "
    "progress!";

bool HasSyncId(const std::vector<SnapshotInformation>& list, uint32_t sync_id) {
  return std::any_of(list.begin(), list.end(), [sync_id](const SnapshotInformation& snapshot) {
    return snapshot.sync_id == sync_id;
  });
}

SnapshotRecord ToRecord(const SnapshotInformation& snapshot) {
  SnapshotRecord record;
  record.id = snapshot.sync_id;
  record.name = snapshot.name;
  record.description = snapshot.description;
  record.date = snapshot.creation_time;
  record.flags = snapshot.flags;
  record.location = snapshot.node_mask;
  record.last_error = snapshot.error;
  record.state = static_cast<int32_t>(snapshot.status);
  record.type = static_cast<int32_t>(snapshot.type);
  record.progress = snapshot.final_byte;
  return record;
}

}  // namespace

uint32_t CHADevice::GetUserSnapshotsList(std::vector<SnapshotInformation>* out,
                                         bool include_all_types, bool include_running,
                                         bool internal, bool local) {
  static constexpr char kName[] = "CHADevice::GetUserSnapshotsList";
  FunctionTracer tracer(kName);
  // A creation that ends while the list is read (its partners' part takes a round trip, the
  // list asks the partners too) stands in neither the list read before its snapshot nor the
  // running tasks looked at after: a window then saw nothing in progress and stopped
  // refreshing without the new snapshot. What ran before the read counts as running still
  // while its snapshot is missing from the list.
  std::vector<RunningCreation> before;
  if (include_running) before = RunningCreations(false);
  if (const uint32_t listed = GetSnapshots_i(out, local, internal); listed != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to get a list of snapshots (0x%x)!", kName,
              listed);
    out->clear();
    return listed;
  }
  if (!include_all_types) *out = FilterUserSnapshots(*out);
  if (!include_running) return os::kErrorSuccess;
  std::vector<RunningCreation> after = RunningCreations(true);
  for (const RunningCreation& earlier : before) {
    const auto now = std::find_if(after.begin(), after.end(), [&](const RunningCreation& c) {
      return c.task_id == earlier.task_id;
    });
    // Ended since: as it was then, unless it failed.
    if (now == after.end()) {
      after.push_back(earlier);
    } else if (now->status == kTaskDone) {
      now->status = kTaskRunning;
    }
  }
  for (const RunningCreation& creation : after) {
    SnapshotInformation running = creation.record;
    if ((running.sync_id != 0 && HasSyncId(*out, running.sync_id)) ||
        creation.status != kTaskRunning) {
      continue;
    }
    running.internal_id = 0;
    running.node_mask = OwnNodeBit();
    running.status = kSnapshotPending;
    LogDetail(creation.global
                  ? "%s: Add snapshot from global creation task: sync ID = 0x%x, int ID = 0x%x, "
                    "type = 0x%x, name = '%s', des = '%s', time = %" PRIu64 ", serialId = %.20s"
                  : "%s: Add snapshot from creation task: sync ID = 0x%x, int ID = 0x%x, type = "
                    "0x%x, name = '%s', des = '%s', time = %" PRIu64 ", serialId = %.20s",
              kName, running.sync_id, running.internal_id, running.type, running.name,
              running.description, SnapshotCreationTime(running), running.serial_id);
    out->push_back(running);
  }
  return os::kErrorSuccess;
}

std::vector<CHADevice::RunningCreation> CHADevice::RunningCreations(bool ended_too) {
  std::vector<RunningCreation> creations;
  std::lock_guard hold(tasks_lock_);
  for (const CAsyncTaskCustom* task : tasks_) {
    RunningCreation creation;
    creation.task_id = task->GetTaskId();
    creation.global = task->GetTaskType() == kTaskGlobalCreateSnapshot;
    // The status before the record: a record read after the end has the end's sync id.
    creation.status = task->GetStatus();
    if (creation.global) {
      static_cast<const CAsyncTaskGlobalCreateSnapshot*>(task)->GetSnapshotInfo(&creation.record);
    } else if (task->GetTaskType() == kTaskCreateSnapshot) {
      static_cast<const CAsyncTaskCreateSnapshot*>(task)->GetSnapshotInfo(&creation.record);
    } else {
      continue;
    }
    if (ended_too || creation.status == kTaskRunning) creations.push_back(creation);
  }
  return creations;
}

uint32_t CHADevice::GetUserSnapshotsList(std::vector<SnapshotRecord>* out, bool include_mirror,
                                         bool local_only) {
  out->clear();
  std::vector<SnapshotInformation> list;
  const uint32_t listed = GetUserSnapshotsList(&list, include_mirror, true, false, local_only);
  for (const SnapshotInformation& snapshot : list) out->push_back(ToRecord(snapshot));
  return listed;
}

uint32_t CHADevice::MountUserSnapshot(uint32_t sync_id, const std::string& target) {
  static constexpr char kName[] = "CHADevice::MountUserSnapshot";
  FunctionTracer tracer(kName);
  LogDetail("%s: Params(p_ulSnapshotSyncID = 0x%x) ENTERed", kName, sync_id);
  if (const uint32_t listed = FindSnapshotTask(kTaskSnapshotOperations, false); listed != 0) {
    LogAlways(kSnapshotTaskListed, kName, listed);
    return os::kErrorBusy;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CDistributedCriticalSectionScope snapshot_list(
      locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  std::vector<SnapshotInformation> list;
  if (const uint32_t listed = GetUserSnapshotsList(&list, false, false, true, false);
      listed != os::kErrorSuccess) {
    LogAlways("%s: Unable to retrieve the snapshots list (0x%x)", kName, listed);
    return os::kErrorInternalError;
  }
  const auto found = std::find_if(list.begin(), list.end(), [sync_id](const auto& snapshot) {
    return snapshot.sync_id == sync_id;
  });
  if (found == list.end()) {
    // The list shows a snapshot whose creation still runs, under its id: one asked for then is
    // not there yet, which is a wait, not an unknown id.
    const std::vector<RunningCreation> running = RunningCreations(false);
    if (std::any_of(running.begin(), running.end(),
                    [sync_id](const RunningCreation& c) { return c.record.sync_id == sync_id; })) {
      LogAlways("%s: The snapshot (ID: %u) is still being created!", kName, sync_id);
      return os::kErrorBusy;
    }
    LogAlways("%s: Unable to find the specified snapshot (ID: %u)!", kName, sync_id);
    return os::kErrorNotFound;
  }
  uint32_t mounted = os::kErrorSuccess;
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    const std::string name = target.empty() ? TargetName() : target;
    mounted = m_StorageDevice.MountSnapshot(found->internal_id, name.c_str());
  } else if (node_type() == ASYNCH_REPLICA) {
    // A replica without storage snapshots mounts its tracker's point in time, which comes with
    // change tracking.
    mounted = os::kErrorNotSupported;
  } else {
    std::vector<CHAPartnerNode*> replicas;
    GetPartnerNodes(&replicas, kNodesAsynchronous);
    if (!replicas.empty()) mounted = replicas.front()->SendTrackerMount(SnapshotCreationTime(*found));
  }
  if (mounted != os::kErrorSuccess) {
    LogAlways("%s: Unable to mount the snapshot (0x%x)!", kName, mounted);
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::CreateUserSnapshot(uint8_t lun, uint32_t type, const std::string& name,
                                       const std::string& description, uint64_t* command_id,
                                       uint32_t* detail) {
  static constexpr char kName[] = "CHADevice::CreateUserSnapshot";
  FunctionTracer tracer(kName);
  // No busy test here: the task's creation refuses while another snapshot task runs.
  return StartSnapshotTask<CAsyncTaskGlobalCreateSnapshot>(
      *this, kName, "%s: new(std::nothrow)  CAsyncTaskGlobalCreateSnapshot(..) failed!",
      command_id, detail, [&](CAsyncTaskGlobalCreateSnapshot& task) {
        return task.Init(this, lun, name.c_str(), description.c_str(), type, 0, 0, 0, 0, 0);
      });
}

uint32_t CHADevice::DeleteUserSnapshot(uint32_t sync_id, uint64_t* command_id, uint32_t* detail) {
  static constexpr char kName[] = "CHADevice::DeleteUserSnapshot";
  FunctionTracer tracer(kName);
  if (const uint32_t listed = FindSnapshotTask(kTaskSnapshotOperations, false); listed != 0) {
    LogAlways(kSnapshotTaskListed, kName, listed);
    *detail = os::kErrorBusy;
    return os::kErrorFunctionFailed;
  }
  return StartSnapshotTask<CAsyncTaskGlobalDeleteSnapshot>(
      *this, kName, "%s: new(std::nothrow)  CAsyncTaskGlobalDeleteSnapshot(..) failed!",
      command_id, detail,
      [&](CAsyncTaskGlobalDeleteSnapshot& task) { return task.Init(this, sync_id); });
}

uint32_t CHADevice::MarkSnapshotForDeletion(uint32_t sync_id) {
  static constexpr char kName[] = "CHADevice::MarkSnapshotForDeletion";
  FunctionTracer tracer(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  std::vector<CHAPartnerNode*> partners;
  if (SynchronousPartnersWithOneSynchronizing(&partners)) {
    LogAlways("%s: Snapshot can't be marked for deletion during synchronization!", kName);
    return os::kErrorInvalidState;
  }
  if (const uint32_t listed = FindSnapshotTask(kTaskSnapshotOperations, false); listed != 0) {
    LogAlways(kSnapshotTaskListed, kName, listed);
    return os::kErrorBusy;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading_again(&partner_lock);
  CDistributedCriticalSectionScope snapshot_list(
      locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  // The lookup answers success with the record untouched when no snapshot has the id, so the
  // record says whether one was found.
  SnapshotInformation snapshot = NewSnapshotInformation();
  snapshot.sync_id = ~sync_id;
  if (const uint32_t found = m_StorageDevice.GetSnapshotInfoBySyncId(sync_id, &snapshot);
      found != os::kErrorSuccess || snapshot.sync_id != sync_id) {
    LogAlways("%s: EXITing with failure, m_StorageDevice.GetSnapshotInfoBySyncId() failed, error "
              "code (0x%x)!",
              kName, found != os::kErrorSuccess ? found : os::kErrorNotFound);
    return os::kErrorNotFound;
  }
  // Only a user snapshot may be hidden: a marked snapshot goes with the next deletion of
  // unnecessary snapshots, and a synchronous one may be the nodes' common point that the next
  // fast synchronisation starts from.
  if (!IsUserSnapshotType(snapshot.type)) {
    LogAlways("%s: EXITing with failure, the snapshot (sync id 0x%x) is of type %u, not a user "
              "snapshot!",
              kName, sync_id, snapshot.type);
    return os::kErrorNotFound;
  }
  if (!get_is_node_active()) {
    LogAlways("%s: EXITing with failure(failed), unable to mark a snapshot. Current node '%s' is "
              "inactive!",
              kName, TargetName().c_str());
    return os::kErrorBadUnit;
  }
  if (const uint32_t changed = m_StorageDevice.ChangeSnapshotMetaData(
          snapshot.internal_id, sync_id, kSnapshotTypeMarkedForDeletion);
      changed != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, m_StorageDevice.ChangeSnapshotMetaData() failed, error "
              "code (0x%x)!",
              kName, changed);
    return os::kErrorDiskOperationFailed;
  }
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
    if (const uint32_t sent = partner->SendChangeSnapshotMetadata(sync_id);
        sent != os::kErrorSuccess) {
      LogAlways("%s: pPartnerNode->SendChangeSnapshotMetadata() for partner node '%s' failed, "
                "error code 0x%x!",
                kName, partner->Name(), sent);
      return PartnerSendFailureResult(kName, partner);
    }
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
