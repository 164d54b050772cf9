// How a partner node starts and stops its synchronisation thread, and the state that the
// thread's tasks share: the progress rule and the device's notifications.
#include <cinttypes>

#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/sync/read_write_sync_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kAsynchronousReplicaNode = 2;

bool SnapshotsSupported(CLumivaneStorageDevice* storage) {
  const auto* features = dynamic_cast<CHAStorageDevice*>(storage);
  return features != nullptr && features->GetFeaturesInfo().bIsSnapshotSupported != 0;
}

long long SectorOrNone(const uint64_t* sector) {
  return sector != nullptr ? static_cast<long long>(*sector) : -1;
}

}  // namespace

uint32_t CHAPartnerNode::SettleSyncType(uint32_t requested, CLumivaneStorageDevice* storage,
                                        uint32_t* settled) {
  static const char kName[] = "CHAPartnerNode::Synchronize";
  const bool snapshots = SnapshotsSupported(storage);
  uint32_t type = requested;
  while (!CheckIsSyncTypeAvailable(type, snapshots)) {
    switch (type) {
      case kSyncTypeFast:
        // After a short outage most blocks are equal, and the full hash run is the whole-range
        // type meant for that.
        LogAlways("%s: The fast synchronization is not available. Changing synchronization type "
                  "to 'FULL HASH'!",
                  kName);
        type = kSyncTypeFullHash;
        break;
      case kSyncTypeFastSnapshot:
        LogAlways("%s: The underlying device does not support the snapshots feature. Changing "
                  "synchronization type to 'FAST'!",
                  kName);
        type = kSyncTypeFast;
        break;
      case kSyncTypeFull:
      case kSyncTypeFullSnapshot:
      case kSyncTypeFullHash:
        LogAlways("%s: EXITing with failure, unable to initialize any type of the "
                  "synchronization!",
                  kName);
        return os::kErrorNotCapable;
      default:
        LogAlways("%s: EXITing with failure. Unknown synchronization type (%u)!", kName, type);
        return os::kErrorUnknownFeature;
    }
  }
  *settled = type;
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::Synchronize(uint32_t type, uint32_t snapshot_id,
                                     CLumivaneStorageDevice* storage, CBlocksBarrier* barrier,
                                     const uint64_t* start_sector, const uint64_t* end_sector,
                                     uint32_t block_sectors, uint32_t sector_size,
                                     uint32_t continue_sync) {
  static const char kName[] = "CHAPartnerNode::Synchronize";
  FunctionTracer trace(kName);
  start_sync_guard_.enter_writer();
  CountingCriticalSectionGuard thread_lock(&sync_thread_lock_);
  struct GuardLeaver {
    MRSW_Lock& guard;
    ~GuardLeaver() { guard.leave_writer(); }
  } leave_guard{start_sync_guard_};
  LogDetail("%s ENTERed with params: p_SyncType = %u, p_ulSnapshotID = %u(0x%x), "
            "p_pStorageDevice = 0x%p, p_pSyncBarrier = 0x%p, p_puliStartSector = 0x%p (value is "
            "%lld), p_puliEndSector = 0x%p (value is %lld), p_ulIOBlockSizeInSectors = %u, "
            "p_ulSectorSizeInUCHARs = %u ",
            kName, type, snapshot_id, snapshot_id, static_cast<void*>(storage),
            static_cast<void*>(barrier), static_cast<const void*>(start_sector),
            SectorOrNone(start_sector), static_cast<const void*>(end_sector),
            SectorOrNone(end_sector), block_sectors, sector_size);
  // A whole-range run also needs a range that is one, and requests and sectors of some size.
  const bool range = start_sector != nullptr && end_sector != nullptr &&
                     *start_sector <= *end_sector && block_sectors != 0;
  const bool whole_range = type == kSyncTypeFull || type == kSyncTypeFullHash;
  const bool valid = storage != nullptr && barrier != nullptr && sector_size != 0 &&
                     (type != kSyncTypeFastSnapshot || snapshot_id != 0) &&
                     (!whole_range || range) &&
                     (type != kSyncTypeFullSnapshot || (snapshot_id != 0 && range));
  if (!valid) {
    LogAlways("%s: EXITing with failure, invalid parameter(s) passed!", kName);
    return os::kErrorInvalidParameter;
  }
  if (!GetSyncStatusIsActual()) {
    LogAlways("%s: We don't know the latest synchronization status of the remote party. "
              "Synchronization request will be refused!",
              kName);
    return os::kErrorNotReady;
  }
  if (GetSyncStatus() == 2) {
    LogAlways("%s: EXITing with failure, partner node is synchronizing now!", kName);
    return os::kErrorAlreadyExists;
  }
  if (sync_thread_.IsRunning()) {
    LogAlways("%s: EXITing with failure, synchronization thread is already running "
              "(m_hSyncThread = 0x%p)!",
              kName, static_cast<void*>(&sync_thread_));
    return os::kErrorAlreadyExists;
  }
  uint32_t settled = 0;
  if (const uint32_t refused = SettleSyncType(type, storage, &settled); refused != 0) {
    return refused;
  }
  if ((settled == kSyncTypeFull || settled == kSyncTypeFullHash) && !range) {
    // A fast request without a range that has to become a whole-range run.
    LogAlways("%s: EXITing with failure, invalid parameter(s) passed!", kName);
    return os::kErrorInvalidParameter;
  }
  uint32_t (*routine)(SyncThreadContext*) = nullptr;
  switch (settled) {
    case kSyncTypeFull:
      routine = &FullSynchronizationThread;
      break;
    case kSyncTypeFast:
      routine = &FastSynchronizationThread;
      break;
    case kSyncTypeFullHash:
      routine = &FullHashSynchronizationThread;
      break;
    case kSyncTypeFastSnapshot:
      routine = &FastSnapshotSynchronizationThread;
      // Client writes to the partner are marked for the run to carry until its final pair
      // turns their forwarding on again.
      SetIsClientWriteRetransmissionAllowed(false);
      break;
    case kSyncTypeFullSnapshot:
      routine = &FullSnapshotSynchronizationThread;
      break;
  }
  if (!m_SyncBitMap.IsInitialized() && settled != kSyncTypeFast &&
      node_type_ != kAsynchronousReplicaNode) {
    ReinitializeSyncStorageBitMap(GetPartnerStorageSizeInSectors(),
                                  SyncBlockSectors(GetPartnerStorageSectorSizeInUCHARs()));
  }
  sync_stop_event_.Reset();
  {
    std::lock_guard hold(sync_progress_lock_);
    SyncThreadContext& c = sync_context_;
    c.PartnerNode = this;
    c.StorageDevice = storage;
    c.SyncBarrier = barrier;
    c.EndSector = end_sector != nullptr ? *end_sector : 0;
    c.SectorSizeInUCHARs = sector_size;
    c.ContinueSync = continue_sync;
    c.TrafficBalancer = parent_ != nullptr ? parent_->TrafficBalancer() : nullptr;
    const uint64_t start = start_sector != nullptr ? *start_sector : 0;
    if (continue_sync == 0) {
      c.SnapshotID = snapshot_id;
      c.IOBlockSizeInSectors = block_sectors;
      c.SyncQueueLength = kSyncQueueLength;
      c.StartSector = start;
    } else {
      if (c.IOBlockSizeInSectors == 0) c.IOBlockSizeInSectors = block_sectors;
      if (c.SyncQueueLength == 0) c.SyncQueueLength = kSyncQueueLength;
      // A replica's run empties the replicator's journals as it starts: what an earlier run
      // copied may have been written since, so the run copies the whole range again.
      if (c.StartSector == 0 || node_type_ == kAsynchronousReplicaNode) c.StartSector = start;
    }
  }
  SetSyncStatus(2);
  SetSyncPercent(0);
  // Marked before the run starts: a run with nothing to copy ends (and clears the mark) at once,
  // and a mark set after it would stay with no run behind it, the partner told for ever that
  // this node is synchronising it.
  SetIsSynchronizingByCurrent(true);
  const os::ErrorCode started = sync_thread_.Start(
      [routine, context = &sync_context_] { return routine(context); }, {"partner-sync"});
  if (started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, CreateThread(..) failed, error code %d!", kName,
              static_cast<int>(started));
    SetIsSynchronizingByCurrent(false);
    SetSyncStatus(3);
    return started;
  }
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::CancelSynchronization(bool wait) {
  static const char kName[] = "CHAPartnerNode::CancelSynchronization";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard thread_lock(&sync_thread_lock_);
  if (!sync_thread_.IsRunning()) {
    LogDetail("%s: Synchronization thread not found!", kName);
    // A mark that this node synchronizes the partner without a thread behind it: the partner is
    // not being brought up to date by anyone.
    if (GetIsSynchronizingByCurrent()) {
      SetIsSynchronizingByCurrent(false);
      SetSyncStatus(3);
    }
    return os::kErrorNotFound;
  }
  sync_stop_event_.Set();
  // The thread itself (a step of its run that gives the partner up) cannot wait for its end.
  if (wait && os::CurrentThreadId() != sync_thread_.Id()) sync_thread_.Join(os::kInfinite);
  return os::kErrorSuccess;
}

bool CHAPartnerNode::IsOnSynchronizationThread() const {
  return sync_thread_.IsRunning() && os::CurrentThreadId() == sync_thread_.Id();
}

bool CHAPartnerNode::IsSynchronizationRunning() const { return sync_thread_.IsRunning(); }

uint32_t CHAPartnerNode::LastSynchronizationResult() const {
  return sync_thread_.ExitCode().value_or(os::kErrorSuccess);
}

SyncThreadContext CHAPartnerNode::GetSyncThreadContext() {
  std::lock_guard hold(sync_progress_lock_);
  return sync_context_;
}

void CHAPartnerNode::RecordSyncTaskOutcome(uint64_t first_sector, bool failed) {
  std::lock_guard hold(sync_progress_lock_);
  uint64_t& progress = sync_context_.StartSector;
  if (failed) {
    SetSyncTaskFailedFlag(true);
    if (first_sector < progress) {
      LogAlways("%s: ROLLBACK the sync progress due to an error (%" PRIu64 "/%" PRIu64 ")!",
                "CReadWriteSyncTask::CompleteTask", first_sector, progress);
      progress = first_sector;
    }
  } else if (progress < first_sector && !GetSyncTaskFailedFlag()) {
    LogDetail("%s: ADVANCE the sync progress (%" PRIu64 "/%" PRIu64 ")!",
              "CReadWriteSyncTask::CompleteTask", first_sector, progress);
    progress = first_sector;
  }
}

void CHAPartnerNode::PostSyncNotification(uint32_t number, uint32_t argument) {
  if (parent_ == nullptr) return;
  HANotification notification;
  notification.NotifyNumber = number;
  notification.ulPartnerNodeId = id_;
  notification.argument = argument;
  parent_->AddEventToQueue(notification);
}

bool CHAPartnerNode::SyncStopRequested() {
  return os::WaitForOne(sync_stop_event_, 0) != os::kWaitTimeout;
}

void CHAPartnerNode::IssueSyncTask(SyncThreadContext* context, CReadWriteSyncTask* task,
                                   CSyncTasksPool<CReadWriteSyncTask>* pool, uint64_t first,
                                   uint32_t sectors) {
  task->Initialize(parent_, this, context->StorageDevice, context->SyncBarrier, pool, first,
                   sectors, context->SectorSizeInUCHARs);
  task->ExecuteTask();
}

}  // namespace duplane
