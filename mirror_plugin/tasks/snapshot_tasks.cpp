/*
 * Creates and deletes snapshots as asynchronous tasks, either on one storage device or, in the
 * global variants, through the device object. Init checks and copies the arguments, then
 * ExecuteTask carries out the work and publishes the outcome with SetStatusError; without a
 * successful Init it only reports failure. The two creating tasks can also describe themselves as
 * a SnapshotInformation record, even while still running. That is why the global task keeps its
 * snapshot id in an atomic and sets it before the creation starts.
 */
#include "mirror_plugin/tasks/snapshot_tasks.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace duplane {
namespace {

constexpr uint32_t kSnapshotTypeTracked = 2;
constexpr uint32_t kNodeSynchMirror = 1;

// CopyText relies on this check, as it has no bound of its own: the limit has to stay at 259 or
// below for the text and its terminator to fit a 260-byte field.
bool TextFits(const char* text) {
  return text != nullptr && std::strlen(text) <= kSnapshotTextLimit;
}

// Copies the terminator too, and expects text that has passed TextFits in Init, or the empty
// default.
void CopyText(char (&field)[260], const std::string& text) {
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// The record's status, error and flags from the task's.
void FillState(SnapshotInformation* record, uint32_t status, uint32_t error) {
  // Expects a zeroed record: error is written only on failure and flags are only added to. Any
  // status besides done and running is shown as failed.
  if (status == kTaskDone) {
    record->status = kSnapshotCreated;
  } else if (status == kTaskRunning) {
    record->status = kSnapshotPending;
  } else {
    record->status = kSnapshotFailed;
    record->error = error;
    record->flags |= 1;
  }
}

}  // namespace

CAsyncTaskCreateSnapshot::CAsyncTaskCreateSnapshot(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskCreateSnapshot) {}
// Stops the task while the members that ExecuteTask reads still exist; the other destructors here
// do the same.
CAsyncTaskCreateSnapshot::~CAsyncTaskCreateSnapshot() { Stop(); }

// The arguments are checked before the first assignment, so a refused call changes nothing. Both
// pointers are borrowed and have to outlive the task, while the texts are copied. The type is not
// checked here, whereas the global task refuses 0.
uint32_t CAsyncTaskCreateSnapshot::Init(CHADevice* device, CHAStorageDevice* storage, uint8_t lun,
                                        uint32_t method, const char* name,
                                        const char* description, uint32_t sync_id, uint32_t type,
                                        uint64_t creation_time, uint32_t vss_implicit,
                                        uint32_t vss_sync_id, uint32_t vss_commit,
                                        uint32_t vss_only, uint32_t ignore_vss) {
  if (device == nullptr || storage == nullptr || !TextFits(name) || !TextFits(description)) {
    return InvalidTaskParameter("CAsyncTaskCreateSnapshot::Init");
  }
  device_ = device;
  storage_ = storage;
  lun_ = lun;
  method_ = method;
  name_ = name;
  description_ = description;
  sync_id_ = sync_id;
  type_ = type;
  creation_time_ = creation_time;
  vss_implicit_ = vss_implicit;
  vss_sync_id_ = vss_sync_id;
  vss_commit_ = vss_commit;
  vss_only_ = vss_only;
  ignore_vss_ = ignore_vss;
  return 0;
}

uint32_t CAsyncTaskCreateSnapshot::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskCreateSnapshot::ExecuteTask";
  if (device_ == nullptr || storage_ == nullptr) {
    LogAlways("%s: EXITing with failure, the task is not initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  const bool tracking = TrackingActive(device_->tracker_state.load());
  const bool storage_snapshots = storage_->GetFeaturesInfo().bIsSnapshotSupported;
  uint32_t error = 0;
  // The change tracker takes the snapshot when tracking is active and either the node type is 2 or
  // the storage has no snapshots of its own. Otherwise the storage takes it, if it can. Where
  // neither applies, error stays 0 and the steps after the check below still run.
  if (tracking && (device_->node_type() == 2 || !storage_snapshots)) {
    // A request of type 2 creates nothing on this path, yet still updates the time and the last id
    // further down.
    if (type_ != kSnapshotTypeTracked && device_->change_tracker != nullptr) {
      uint8_t id[8];
      // Type in the upper half, id in the lower: type 1 with id 5 gives 0x0000000100000005. The
      // type is widened before the shift, since shifting a 32-bit value by 32 is undefined. The
      // bytes are then copied in the machine's own order.
      const uint64_t value = uint64_t{type_} << 32 | sync_id_;
      std::memcpy(id, &value, sizeof id);
      error = device_->change_tracker->CreateSnapshot(id, sizeof id, creation_time_,
                                                      name_.c_str(), description_.c_str());
    }
  } else if (storage_snapshots) {
    uint32_t ignored = 0;
    error = storage_->CreateSnapshot(lun_, method_, name_, description_, sync_id_, type_,
                                     vss_implicit_, &ignored, creation_time_, vss_sync_id_,
                                     vss_commit_, vss_only_, ignore_vss_);
  }
  // Both paths meet here, so this message also reports a failure of the change tracker.
  if (error != 0) {
    LogAlways("%s: m_pStorageDevice->CreateSnapshot() failed, error code 0x%x!", kMethod, error);
    SetStatusError(kTaskFailed, error);
    return kTaskFailed;
  }
  // Reached only after success, so a failed attempt does not move the time. It is the current time
  // in Unix seconds, not the creation_time_ given to Init.
  if (type_ == kSnapshotTypeTracked) {
    device_->last_snapshot_time.store(os::ToUnixSeconds(os::UtcNow()));
  }
  // All three conditions have to hold. Type 16 with method 1 on a node of type 1 records sync_id_
  // as the last synchronous snapshot; the same request with method 2 does not. The id is set on
  // this device before the partners are told of it.
  if ((type_ == 1 || type_ == 2 || type_ == 16) && device_->node_type() == kNodeSynchMirror &&
      method_ == 1) {
    device_->SetLastSyncSnapshotId(sync_id_, true);
    device_->SendLastSynchronousSnapshotIdNotifyToPartners(sync_id_);
  }
  LogDetail("%s: m_pStorageDevice->CreateSnapshot() complete successfully.", kMethod);
  SetStatusError(kTaskDone, 0);
  return 0;
}

// Status and error are each read once, up front, so a task that finishes during the copying does
// not change the record halfway.
void CAsyncTaskCreateSnapshot::GetSnapshotInfo(SnapshotInformation* record) const {
  const uint32_t status = GetStatus();
  const uint32_t error = GetError();
  // Clears what is not set below, and gives FillState the zero error and flags it builds on.
  std::memset(record, 0, sizeof *record);
  record->type = type_;
  record->sync_id = sync_id_;
  CopyText(record->name, name_);
  CopyText(record->description, description_);
  // The time is stored as decimal text and is the task's start, not the creation_time_ passed to
  // Init.
  std::snprintf(record->creation_time, sizeof record->creation_time, "%" PRId64, StartTime());
  record->final_byte = 255;
  FillState(record, status, error);
}

CAsyncTaskGlobalCreateSnapshot::CAsyncTaskGlobalCreateSnapshot(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskGlobalCreateSnapshot) {}
CAsyncTaskGlobalCreateSnapshot::~CAsyncTaskGlobalCreateSnapshot() { Stop(); }

// The unnamed parameter after type is accepted and ignored. A type of 0 is refused along with a
// null device and texts that are missing or too long.
uint32_t CAsyncTaskGlobalCreateSnapshot::Init(CHADevice* device, uint8_t lun, const char* name,
                                              const char* description, uint32_t type, uint32_t,
                                              uint32_t vss_snapshot_id, uint32_t vss_commit,
                                              uint32_t force_traffic_block, uint32_t ignore_vss) {
  if (device == nullptr || !TextFits(name) || !TextFits(description) || type == 0) {
    return InvalidTaskParameter("CAsyncTaskGlobalCreateSnapshot::Init");
  }
  device_ = device;
  lun_ = lun;
  name_ = name;
  description_ = description;
  type_ = type;
  vss_snapshot_id_ = vss_snapshot_id;
  vss_commit_ = vss_commit;
  force_traffic_block_ = force_traffic_block;
  ignore_vss_ = ignore_vss;
  return 0;
}

uint32_t CAsyncTaskGlobalCreateSnapshot::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskGlobalCreateSnapshot::ExecuteTask";
  if (device_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  // The id is known before the creation starts, so that the running task's record names the
  // snapshot: its local copy is listed while the partners still take theirs, and a record
  // without the id would show it a second time. A committed shadow copy keeps its own id; an id
  // that cannot be drawn here is left to the creation to draw.
  uint32_t sync_id = vss_commit_ != 0 ? vss_snapshot_id_ : device_->GetNextSyncSnapshotId();
  // Stored before the long call below because GetSnapshotInfo may read it from another thread
  // meanwhile.
  sync_id_.store(sync_id);
  // sync_id goes in by address, so the creation can replace it; the local variable is needed
  // because the atomic member cannot be passed that way.
  const uint32_t error = device_->CreateSynchronousSnapshot(
      lun_, name_, description_, type_, 0, 0, &sync_id, vss_snapshot_id_, vss_commit_,
      force_traffic_block_, ignore_vss_);
  if (error != 0) {
    LogAlways("%s: m_pHADevice->CreateSynchronousSnapshot() failed, error code 0x%x!", kMethod,
              error);
    SetStatusError(kTaskFailed, error);
    return kTaskFailed;
  }
  // Publishes the id again in case the creation drew one, for example when it went in as 0. After
  // a failure the early id stays in the record.
  sync_id_.store(sync_id);
  SetStatusError(kTaskDone, 0);
  return 0;
}

void CAsyncTaskGlobalCreateSnapshot::GetSnapshotInfo(SnapshotInformation* record) const {
  const uint32_t status = GetStatus();
  const uint32_t error = GetError();
  std::memset(record, 0, sizeof *record);
  record->type = type_;
  record->sync_id = sync_id_.load();
  CopyText(record->name, name_);
  CopyText(record->description, description_);
  std::snprintf(record->creation_time, sizeof record->creation_time, "%" PRId64, StartTime());
  record->final_byte = 255;
  // A record can be asked for even when Init was not accepted; the mask then stays 0.
  if (device_ != nullptr) record->node_mask = device_->OwnNodeBit();
  FillState(record, status, error);
}

CAsyncTaskDeleteSnapshot::CAsyncTaskDeleteSnapshot(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskDeleteSnapshot) {}
CAsyncTaskDeleteSnapshot::~CAsyncTaskDeleteSnapshot() { Stop(); }

// An id of 0 is refused, so ExecuteTask never passes 0 to the storage once Init has succeeded. The
// storage is borrowed and has to outlive the task.
uint32_t CAsyncTaskDeleteSnapshot::Init(CHAStorageDevice* storage, uint32_t sync_id) {
  if (storage == nullptr || sync_id == 0) return InvalidTaskParameter("CAsyncTaskDeleteSnapshot::Init");
  storage_ = storage;
  sync_id_ = sync_id;
  return 0;
}

uint32_t CAsyncTaskDeleteSnapshot::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskDeleteSnapshot::ExecuteTask";
  if (storage_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  const uint32_t error = storage_->DeleteSnapshotBySyncId(sync_id_);
  if (error != 0) {
    LogAlways("%s: m_pStorageDevice->DeleteSnapshotBySyncId() failed, error code 0x%x!", kMethod,
              error);
    SetStatusError(kTaskFailed, error);
    return 87;
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

CAsyncTaskDeleteSnapshotsWithExceptions::CAsyncTaskDeleteSnapshotsWithExceptions(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskDeleteSnapshotsWithExceptions) {}
CAsyncTaskDeleteSnapshotsWithExceptions::~CAsyncTaskDeleteSnapshotsWithExceptions() { Stop(); }

// Only the storage and a nonzero type are required; the device may be null. The keep list is
// copied, so the caller's vector may go away before the task runs.
uint32_t CAsyncTaskDeleteSnapshotsWithExceptions::Init(CHADevice* device, CHAStorageDevice* storage,
                                                       uint32_t type,
                                                       const std::vector<uint32_t>& keep) {
  if (storage == nullptr || type == 0) {
    return InvalidTaskParameter("CAsyncTaskDeleteSnapshotsWithExceptions::Init");
  }
  device_ = device;
  storage_ = storage;
  type_ = type;
  keep_ = keep;
  return 0;
}

uint32_t CAsyncTaskDeleteSnapshotsWithExceptions::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskDeleteSnapshotsWithExceptions::ExecuteTask";
  if (storage_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  // Without a device, a tracker or active tracking, only the storage's snapshots are deleted. The
  // tracker's deletion comes first, so it has been attempted even if the storage then fails, and
  // its own failure does not stop the task.
  if (device_ != nullptr && device_->change_tracker != nullptr &&
      TrackingActive(device_->tracker_state.load())) {
    device_->change_tracker->DeleteStorageSnapshotsExcept(type_, keep_);  // result not used
  }
  const uint32_t error = storage_->DeleteSnapshots(type_, keep_);
  if (error != 0) {
    LogAlways("%s: m_pStorageDevice->DeleteSnapshots() failed, error code 0x%x!", kMethod, error);
    SetStatusError(kTaskFailed, error);
    return kTaskFailed;
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

CAsyncTaskGlobalDeleteSnapshot::CAsyncTaskGlobalDeleteSnapshot(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskGlobalDeleteSnapshot) {}
CAsyncTaskGlobalDeleteSnapshot::~CAsyncTaskGlobalDeleteSnapshot() { Stop(); }

// Only records the request; whether the snapshot may be deleted is decided when the task runs.
uint32_t CAsyncTaskGlobalDeleteSnapshot::Init(CHADevice* device, uint32_t sync_id) {
  if (device == nullptr || sync_id == 0) {
    return InvalidTaskParameter("CAsyncTaskGlobalDeleteSnapshot::Init");
  }
  device_ = device;
  sync_id_ = sync_id;
  return 0;
}

uint32_t CAsyncTaskGlobalDeleteSnapshot::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskGlobalDeleteSnapshot::ExecuteTask";
  if (device_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  std::vector<SnapshotInformation> excluded;
  // The list is fetched before anything is deleted, and if it cannot be read the task stops, so no
  // deletion happens without the exclusion check.
  uint32_t error = device_->GetSynchronousHASnapshotListExcludedForDeletion(&excluded, 0);
  if (error != 0) {
    LogAlways("%s: m_pHADevice->GetSynchronousHASnapshotListExcludedForDeletion() failed, error "
              "code 0x%x!",
              kMethod, error);
    // The caller gets the fixed error 5; the actual cause appears only in the log.
    SetStatusError(kTaskFailed, 5);
    return kTaskFailed;
  }
  for (const SnapshotInformation& s : excluded) {
    if (s.sync_id == sync_id_) {
      LogAlways("%s: Snapshot (id = %u) can't be deleted!", kMethod, sync_id_);
      // A refusal carries error 0, which sets it apart from a failed list (5) and from a failed
      // deletion, whose nonzero error is passed on.
      SetStatusError(kTaskFailed, 0);
      return kTaskFailed;
    }
  }
  error = device_->DeleteSynchronousSnapshot(sync_id_);
  if (error != 0) {
    LogAlways("%s: m_pHADevice->DeleteSyncSnapshot() failed, error code 0x%x!", kMethod, error);
    SetStatusError(kTaskFailed, error);
    return kTaskFailed;
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

}  // namespace duplane
