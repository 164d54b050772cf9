// The fast synchronisation of a partner (2): copies the blocks marked in the partner's bitmap,
// one block a request, until a search round the whole bitmap finds none marked and, once the
// copies drained, none is marked under the partner's start-of-synchronisation guard; blocks
// marked while it runs are copied when the search reaches them.
#include <algorithm>
#include <cinttypes>

#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/sync/read_write_sync_task.h"
#include "mirror_plugin/link/traffic_balancer.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kFastDrainPollMs = 1000;
// Regions marked during the run may outnumber those counted: the run shows at most this
// until it ends.
constexpr uint32_t kRunningPercentLimit = 99;

}  // namespace

bool CHAPartnerNode::CountInStepIfNothingMarked() {
  start_sync_guard_.enter_writer();
  ScopeGuard leave([this] { start_sync_guard_.leave_writer(); });
  // A write the partner missed that could not be marked is copied by no search.
  if (marks_lost_ || SyncStopRequested()) return false;
  uint64_t marked = 0;
  if (m_SyncBitMap.GetChangedRegionsCount(&marked) != os::kErrorSuccess || marked != 0) {
    LogDetail("%s: Blocks were marked while the last copies drained; the search goes on.",
              "CHAPartnerNode::CountInStepIfNothingMarked");
    return false;
  }
  SetIsSynchronizingByCurrent(false);
  restore_noticed_ms_ = kRestoreAwaited;
  SetSyncStatus(1);
  return true;
}

uint32_t CHAPartnerNode::FastSynchronizationThread(SyncThreadContext* context) {
  static const char kName[] = "CHAPartnerNode::FastSynchronizationThread";
  FunctionTracer trace(kName);
  if (context == nullptr || context->PartnerNode == nullptr ||
      context->StorageDevice == nullptr || context->SyncBarrier == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    if (context != nullptr && context->PartnerNode != nullptr) {
      context->PartnerNode->SetIsSynchronizingByCurrent(false);
      context->PartnerNode->SetSyncStatus(3);
    }
    return os::kErrorInvalidParameter;
  }
  CHAPartnerNode* node = context->PartnerNode;
  node->StartRun(kSyncTypeFast, 0);
  CSyncTasksPool<CReadWriteSyncTask> pool;
  auto run = [&]() -> uint32_t {
    if (const uint32_t told = node->NotifyPreStart(kName); told != 0) return told;
    // From here client writes go to the partner as they come, this node's own and those it
    // passes on for the other partners, under the block barrier the copies keep to: nothing
    // more is marked, and the search comes to an end however busy the clients are.
    node->start_sync_guard_.enter_writer();
    node->SetIsClientWriteRetransmissionAllowed(true);
    node->start_sync_guard_.leave_writer();
    uint64_t count = 0;
    if (const uint32_t counted = node->m_SyncBitMap.GetChangedRegionsCount(&count);
        counted != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, m_SyncBitMap.GetChangedRegionsCount() failed, error "
                "code %d!",
                kName, static_cast<int>(counted));
      return os::kErrorGenFailure;
    }
    LogDetail("%s: Changed regions count is 0x%" PRIX64, kName, count);
    // Nothing marked at the start ends the run as a search that found nothing does: under the
    // guard, so that a failed write marked meanwhile is not left behind.
    if (count == 0 && node->CountInStepIfNothingMarked()) {
      LogDetail("%s: Changed regions weren't found.", kName);
      return os::kErrorSuccess;
    }
    node->total_units_.exchange(static_cast<int64_t>(count));
    if (const uint32_t made = pool.Initialize(kSyncQueueLength); made != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, syncTasksFreePool.Initialize(%d) failed with error %d!",
                kName, static_cast<int>(kSyncQueueLength), static_cast<int>(made));
      return made;
    }
    if (node->SyncStopRequested()) return os::kErrorCancelled;
    uint64_t regions = 0;
    for (;;) {
      // Looked at before the search too: a stop keeps the in-step count from ending the run.
      if (node->SyncStopRequested()) return os::kErrorCancelled;
      if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
      if (node->MarksLost()) {
        // The partner missed a write that its bitmap could not take: this run cannot bring it
        // in step, a full copy or a partner that holds the mark can.
        LogAlways("%s: A write the partner '%s' missed could not be marked; the run ends without "
                  "it in step.",
                  kName, node->Name());
        return os::kErrorGenFailure;
      }
      if (context->TrafficBalancer != nullptr) {
        context->TrafficBalancer->get_request_quantum(kTrafficSynchronization);
      }
      p_SyncRegion region;
      const uint32_t found = node->m_SyncBitMap.GetNextChangedRegion(&region);
      if (found == os::kErrorNotFound) {
        LogDetail("%s: Changed region not found.", kName);
        LogDetail("%s: Wait for all tasks complete...", kName);
        pool.WaitFullPool(false, kFastDrainPollMs);
        if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
        LogDetail("%s: All tasks complete correctly.", kName);
        if (!node->CountInStepIfNothingMarked()) continue;
        return os::kErrorSuccess;
      }
      if (found != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, m_SyncBitMap.GetChangedRegion() failed!", kName);
        return found;
      }
      CReadWriteSyncTask* task = pool.PopTask(false);
      node->IssueSyncTask(context, task, &pool, region.ullRegionStartSectorNumber,
                          region.ulRegionSizeInSectors);
      ++regions;
      const uint64_t percent = regions * 100 / std::max<uint64_t>(count, 1);
      node->SetSyncPercent(percent < kRunningPercentLimit ? static_cast<uint32_t>(percent)
                                                          : kRunningPercentLimit);
      node->processed_units_.exchange(static_cast<int64_t>(regions));
    }
  };
  const uint32_t result = node->OutcomeOfRun(run());
  node->EndRun(result, kSyncTypeFast, &pool, false);
  LogInfo("%s: Event: Fast_Synchronization_Complete ErrorCode:%d", kName,
          static_cast<int>(result));
  return result;
}

}  // namespace duplane
