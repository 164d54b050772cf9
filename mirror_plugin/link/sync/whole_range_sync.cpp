// The whole-range synchronisations of a partner: full (1), which adapts its request size or
// queue length after a failure for the run that continues it, and full hash (7), which counts
// its progress in requests; both read and send every block of the range. And the frame that
// the full run shares with the other runs of the read-write tasks.
#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/sync/read_write_sync_task.h"
#include "mirror_plugin/link/traffic_balancer.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// How often a drain of the tasks looks whether every task is back.
constexpr uint32_t kDrainPollMs = 1000;
// A request at least this long is halved after a failure; a shorter one halves the queue.
constexpr uint64_t kHalvedRequestMinimumBytes = 8192;

// The caller must have ruled out a null context, since this reads through it. The traffic balancer
// is not demanded here, because TakeSyncQuantum copes without one.
bool ContextComplete(const SyncThreadContext* context) {
  return context->StorageDevice != nullptr && context->SyncBarrier != nullptr;
}

// Cancellation gets its own notification, so listeners can tell a stopped run from a failed one;
// every other non-zero result is reported as an error.
uint32_t EndNotification(uint32_t result) {
  if (result == os::kErrorSuccess) return HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY;
  if (result == os::kErrorCancelled) return HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED;
  return HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR;
}

}  // namespace

// Called once for each request, before it is issued. The balancer is optional, and without one the
// call does nothing.
void TakeSyncQuantum(const SyncThreadContext* context) {
  if (context->TrafficBalancer != nullptr) {
    context->TrafficBalancer->get_request_quantum(kTrafficSynchronization);
  }
}

// The start sector is read under the progress lock. Both runs take it once, before their first
// request, and measure progress from that value.
uint64_t CHAPartnerNode::SyncResumePoint() {
  std::lock_guard hold(sync_progress_lock_);
  return sync_context_.StartSector;
}

// Takes one step per failed run. With 512-byte sectors, 128 sectors make 65536 bytes and become
// 64; repeated failures go down to 8 sectors (4096 bytes), which is below the minimum, and from
// then on the queue is halved instead, never below 1. The product is computed in 64 bits so that
// it can't wrap in 32.
void CHAPartnerNode::ReduceSyncRequests() {
  static const char kName[] = "CHAPartnerNode::AfterSynchronization";
  std::lock_guard hold(sync_progress_lock_);
  SyncThreadContext& c = sync_context_;
  if (uint64_t{c.IOBlockSizeInSectors} * c.SectorSizeInUCHARs >= kHalvedRequestMinimumBytes) {
    c.IOBlockSizeInSectors /= 2;
    LogAlways("%s: Reduce the size of a single synchronisation request (%u). We may need it if "
              "we have a slow synchronisation channel.",
              kName, c.IOBlockSizeInSectors);
  } else if (c.SyncQueueLength > 1) {
    c.SyncQueueLength /= 2;
    LogAlways("%s: Reduce the length of the synchronisation queue (%u). We may need it if we "
              "have a slow synchronisation channel.",
              kName, c.SyncQueueLength);
  }
}

// Puts the node into the running state (status 2) before the start is announced, so whoever reacts
// to the notification finds the type, units and start time of this run. EndRun takes the same
// fields back.
void CHAPartnerNode::StartRun(uint32_t type, int64_t total_units) {
  SetSyncType(type);
  SetSyncStatus(2);
  SetSyncPercent(0);
  SetSyncUnits(total_units, 0);
  SetStartSyncTime(os::TickCount());
  PostSyncNotification(HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED, type);
}

// The full hash run's counterpart to the end of BeforeSynchronization; it sends 0 where that one
// sends the continue flag.
uint32_t CHAPartnerNode::NotifyPreStart(const char* name) {
  if (SendPreStartSynchronizationNotifyCommand(0) != 0) {
    LogAlways("%s:  EXITing with failure, failed sending pre-start sync notify to '%s' partner "
              "node!",
              name, name_);
    return os::kErrorGenFailure;
  }
  // A flag left over from an earlier run would end the new one at its first block, so it is
  // cleared before any task is issued.
  SetSyncTaskFailedFlag(false);
  return os::kErrorSuccess;
}

// Failures here only return a code. The run has already been announced by StartRun, so the caller
// must still pass the result to AfterSynchronization, which posts the matching end and resets the
// state.
uint32_t CHAPartnerNode::BeforeSynchronization(CSyncTasksPoolBase* pool, uint32_t type,
                                               uint32_t queue_length, int64_t total_units,
                                               uint32_t continue_sync) {
  static const char kName[] = "CHAPartnerNode::BeforeSynchronization";
  FunctionTracer trace(kName);
  StartRun(type, total_units);
  LogDetail("%s: Starting synchronisation with the %u queue length.", kName, queue_length);
  if (const uint32_t made = pool->Initialize(queue_length); made != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to initialise the synchronisation tasks pool "
              "(%d)!",
              kName, static_cast<int>(made));
    return made;
  }
  if (SendPreStartSynchronizationNotifyCommand(static_cast<int32_t>(continue_sync)) != 0) {
    LogAlways("%s: EXITing with failure, unable to send a notification to the '%s' partner!",
              kName, name_);
    return os::kErrorGenFailure;
  }
  SetSyncTaskFailedFlag(false);
  return os::kErrorSuccess;
}

// Closes a run that began with BeforeSynchronization, whatever its result. The result must already
// have gone through OutcomeOfRun, because success here marks the replica as copied and turns
// tracking on.
void CHAPartnerNode::AfterSynchronization(uint32_t result, uint32_t type,
                                          CSyncTasksPoolBase* pool) {
  // Only a copy of the replica that ended well lets the tracker ship to it again; marked before
  // the run's end lets the tracker's next round look.
  if (result == os::kErrorSuccess && parent_ != nullptr && node_type_ == ASYNCH_REPLICA) {
    parent_->MarkReplicaFullCopy(false);
  }
  EndRun(result, type, pool, true);
  // The tracker records the writes the replica now has to follow.
  if (result == os::kErrorSuccess && parent_ != nullptr &&
      (node_type_ == ASYNCH_REPLICA || parent_->node_type() == ASYNCH_REPLICA)) {
    parent_->EnableTracking(true, false);
  }
  LogInfo("%s: Event: %d synchronization has been completed (Error: %u)",
          "CHAPartnerNode::AfterSynchronization", static_cast<int>(type), result);
}

// Runs the copy inside a lambda so that each early return, from a bad context to a failed task,
// meets the same closing steps. Only a null context or node returns directly, as there is no node
// to close.
uint32_t CHAPartnerNode::FullSynchronizationThread(SyncThreadContext* context) {
  static const char kName[] = "CHAPartnerNode::FullSynchronizationThread";
  FunctionTracer trace(kName);
  if (context == nullptr || context->PartnerNode == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  CHAPartnerNode* node = context->PartnerNode;
  const uint64_t first = node->SyncResumePoint();
  const uint64_t last = context->EndSector;
  CSyncTasksPool<CReadWriteSyncTask> pool;
  auto run = [&]() -> uint32_t {
    // Checked inside the run so that this failure also reaches EndRun, which clears the
    // synchronising flag and sets status 3.
    if (!ContextComplete(context)) {
      LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
      return os::kErrorInvalidParameter;
    }
    // The units are the distance between the first and last sector, not a count of sectors: for
    // sectors 0 to 999 the total is 999, on the same scale as the processed units stored in the
    // loop.
    const uint32_t prepared = node->BeforeSynchronization(
        &pool, kSyncTypeFull, context->SyncQueueLength, static_cast<int64_t>(last - first),
        context->ContinueSync);
    if (prepared != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, unable to make an initial preparations!", kName);
      return prepared;
    }
    // Tracking starts before the first block is issued, and a failure ends the run with nothing of
    // the range sent.
    if (const uint32_t tracking = node->StartReplicaTracking(kName, context->ContinueSync, true);
        tracking != os::kErrorSuccess) {
      return tracking;
    }
    for (uint64_t current = first; current <= last;) {
      // Stop is tested before failure, so a run that meets both ends as cancelled. Both tests come
      // before a task is popped: an early return then holds no task that the drain in EndRun would
      // wait for.
      if (node->SyncStopRequested()) return os::kErrorCancelled;
      if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
      CReadWriteSyncTask* task = pool.PopTask(false);
      TakeSyncQuantum(context);
      uint32_t sectors = context->IOBlockSizeInSectors;
      // EndSector is inclusive, hence the + 1. For sectors 0 to 999 in requests of 128, the eighth
      // starts at 896 and is cut to 104, so that nothing past the end is touched.
      if (last - current + 1 < sectors) {
        sectors = static_cast<uint32_t>(last - current + 1);
        // ReduceSyncRequests changes the request size under the same lock. The guard ends with
        // this block, so the lock is not held while the task is issued.
        std::lock_guard hold(node->sync_progress_lock_);
        context->IOBlockSizeInSectors = sectors;
      }
      node->IssueSyncTask(context, task, &pool, current, sectors);
      // A range of one sector shows 0 until it has been copied.
      node->SetSyncPercent(last == first ? 0
                                         : static_cast<uint32_t>((current - first) * 100 /
                                                                 (last - first)));
      // Counts the sectors before the current request. In the example above the last value is 896
      // of 999, shown as 89 percent; the final 100 comes from EndRun.
      node->processed_units_.exchange(static_cast<int64_t>(current - first));
      // Advancing by the shortened length puts the position at last + 1 after the final request,
      // which ends the loop.
      current += sectors;
    }
    LogDetail("%s: Wait until every task would be completed.", kName);
    pool.WaitFullPool(false, kDrainPollMs);
    // The loop can't see failures of tasks still in flight when it ended, so the flag is read
    // again once all are back and before the snapshot is taken.
    if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
    LogDetail("%s: Every task has been completed successfullly.", kName);
    node->TakeSeedingSnapshot(context->StorageDevice);
    return os::kErrorSuccess;
  };
  // The order matters: the run ends, a late stop may turn its success into a cancellation, and
  // only then does AfterSynchronization act on the result. The pool outlives all three steps.
  const uint32_t result = node->OutcomeOfRun(run());
  node->AfterSynchronization(result, kSyncTypeFull, &pool);
  return result;
}

uint32_t CHAPartnerNode::FullHashSynchronizationThread(SyncThreadContext* context) {
  static const char kName[] = "CHAPartnerNode::FullHashSynchronizationThread";
  FunctionTracer trace(kName);
  // The null tests must come first, as ContextComplete reads through the context. This exit
  // precedes StartRun, so no end is posted; only the synchronising flag and the status are put
  // right by hand.
  if (context == nullptr || context->PartnerNode == nullptr || !ContextComplete(context)) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    if (context != nullptr && context->PartnerNode != nullptr) {
      context->PartnerNode->SetIsSynchronizingByCurrent(false);
      context->PartnerNode->SetSyncStatus(3);
    }
    return os::kErrorInvalidParameter;
  }
  CHAPartnerNode* node = context->PartnerNode;
  const uint64_t first = node->SyncResumePoint();
  const uint64_t last = context->EndSector;
  // Read once, so every request but a shorter last one has the same size, on which the request
  // count below relies. This run passes no adaptation to EndRun.
  const uint32_t block = context->IOBlockSizeInSectors;
  // The total is not known yet and is announced as 0; the run stores it once the partner has been
  // told.
  node->StartRun(kSyncTypeFullHash, 0);
  CSyncTasksPool<CReadWriteSyncTask> pool;
  auto run = [&]() -> uint32_t {
    if (const uint32_t told = node->NotifyPreStart(kName); told != 0) return told;
    // Counts requests, rounding up: for sectors 0 to 999 in blocks of 128, 999 / 128 + 1 = 8.
    // Adding 1 also keeps the total above zero for a one-sector range, so the percentage can
    // divide by it.
    const uint64_t total = (last - first) / block + 1;
    node->total_units_.exchange(static_cast<int64_t>(total));
    if (const uint32_t made = pool.Initialize(kSyncQueueLength); made != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, syncTasksFreePool.Initialize(%d) failed with error %d!",
                kName, static_cast<int>(kSyncQueueLength), static_cast<int>(made));
      return made;
    }
    if (const uint32_t tracking = node->StartReplicaTracking(kName, 0, false);
        tracking != os::kErrorSuccess) {
      return tracking;
    }
    uint64_t issued = 0;
    uint32_t shown = 0;
    for (uint64_t current = first; current <= last; current += block) {
      if (node->SyncStopRequested()) {
        LogAlways("%s: Operation was canceled!", kName);
        return os::kErrorCancelled;
      }
      if (node->GetSyncTaskFailedFlag()) {
        LogAlways("%s: Synchronization task failed!", kName);
        return os::kErrorGenFailure;
      }
      TakeSyncQuantum(context);
      CReadWriteSyncTask* task = pool.PopTask(false);
      const uint32_t sectors =
          last - current + 1 < block ? static_cast<uint32_t>(last - current + 1) : block;
      node->IssueSyncTask(context, task, &pool, current, sectors);
      ++issued;
      // Progress counts issued requests, not finished ones: with 8 in total the first gives 12
      // percent and the last 100, while tasks may still be in flight.
      const uint32_t percent = static_cast<uint32_t>(issued * 100 / total);
      // The percentage is published only when it rises; with 1000 requests that is every tenth
      // one.
      if (percent > shown) {
        shown = percent;
        node->SetSyncPercent(percent);
      }
      node->processed_units_.exchange(static_cast<int64_t>(issued));
    }
    LogDetail("%s: Wait for all tasks complete...", kName);
    pool.WaitFullPool(false, kDrainPollMs);
    if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
    LogDetail("%s: All tasks completed correctly.", kName);
    node->TakeSeedingSnapshot(context->StorageDevice);
    return os::kErrorSuccess;
  };
  const uint32_t result = node->OutcomeOfRun(run());
  // Goes straight to EndRun, so unlike the full run this one neither marks a full copy nor shrinks
  // later requests after a failure.
  node->EndRun(result, kSyncTypeFullHash, &pool, false);
  if (result == os::kErrorSuccess && node->parent_ != nullptr) {
    node->parent_->EnableTracking(true, false);
  }
  LogInfo("%s: Event: Full_Hash_Synchronization_Complete ErrorCode:%d", kName,
          static_cast<int>(result));
  return result;
}

// The runs look for a stop only before each request, so one that arrives during the last requests
// or the drain is caught here. An earlier failure keeps its own code.
uint32_t CHAPartnerNode::OutcomeOfRun(uint32_t result) {
  if (result != os::kErrorSuccess || !SyncStopRequested()) return result;
  LogAlways("%s: The run towards '%s' was stopped as it ended: the partner is not counted in step.",
            "CHAPartnerNode::OutcomeOfRun", name_);
  return os::kErrorCancelled;
}

// Expects the final result and resets what StartRun set. The pool is deinitialised on both paths:
// a successful run has drained it already, a failed one is drained here first.
void CHAPartnerNode::EndRun(uint32_t result, uint32_t type, CSyncTasksPoolBase* pool,
                            bool adapt) {
  static const char kName[] = "CHAPartnerNode::EndRun";
  if (result != os::kErrorSuccess) {
    // No task may outlive the pool, and the status changes only once none is in flight.
    LogDetail("%s: Wait for all tasks completion after some error occurred while "
              "synchronization...",
              kName);
    pool->WaitFullPool(false, kDrainPollMs);
    LogDetail("%s: All tasks complete.", kName);
    // Cancellation counts as a failure here too, so a stopped full run also reduces its requests.
    // This follows the drain, so no task of the run is in flight when the sizes change.
    if (adapt) {
      ReduceSyncRequests();
      SetSyncPercent(0);
    }
  }
  SetIsSynchronizingByCurrent(false);
  if (result == os::kErrorSuccess) {
    EnableFastSync();
    SetSyncPercent(100);
    restore_noticed_ms_ = kRestoreAwaited;
  }
  SetSyncStatus(result == os::kErrorSuccess ? 1 : 3);
  SetSyncType(0);
  // The type is passed along from the argument because the node's own type has just been reset to
  // 0.
  PostSyncNotification(EndNotification(result), type);
  pool->Deinitialize();
  SetStartSyncTime(0);
  SetSyncUnits(0, 0);
}

}  // namespace duplane
