// The synchronisations of a partner from the storage's snapshots: fast snapshot (5), which copies
// the differences along the chain of this node's snapshots from the one the partner holds and
// ends with an intermediate snapshot taken while client writes to the partner are held, and full
// snapshot (6), which seeds the partner from one snapshot, its unallocated stretches sent as
// unmapped zeros.
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/snapshot_storage_device.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/sync/packaged_sync_task.h"
#include "mirror_plugin/link/sync/read_write_sync_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kSnapshotDrainPollMs = 1000;
constexpr uint32_t kBusyStorageRetryMs = 1000;
constexpr uint32_t kFastSnapshotQueueLength = 16;
constexpr uint32_t kSynchronousNodeType = 1;
constexpr uint32_t kReplicaNodeType = 2;
constexpr uint32_t kEveryListedSnapshot = 0xFFFFFFFF;
// Same value as kEveryListedSnapshot in another role: this one is passed as an internal id to the
// difference statistic, while the other is compared with the sync id in the context.
constexpr uint32_t kCurrentData = 0xFFFFFFFF;
// The cursor of a full snapshot run whose difference enumeration has nothing more to give.
constexpr uint64_t kNoMoreDifferences = ~uint64_t{0};
// An unallocated package covers at most this much.
constexpr uint32_t kUnallocatedPackageBytes = 0x40000;
// The percent a fast snapshot run shows at most until it ends: its data may keep changing.
constexpr uint32_t kSnapshotRunPercentLimit = 99;
// Descriptors the fast snapshot run leaves out: of no copied type, not created, flagged so.
constexpr uint32_t kSkippedSnapshotFlags = 16;

// A snapshot of the thread's own (type 3), the storage asked again while it is busy: 0 with its
// record appended to `list`, or the failure (logged with `failure_line`).
uint32_t TakeTemporarySnapshot(const char* method, CHAStorageDevice* storage, const char* name,
                               const char* failure_line, std::vector<SnapshotInformation>* list,
                               std::vector<uint32_t>* temporary) {
  uint32_t internal_id = 0;
  // Only a busy answer is retried, once a second and for as long as it lasts, so the caller is
  // held here until the storage gives another result.
  for (;;) {
    const uint32_t made = storage->CreateSnapshot(0, 1, name, name, 0, kSnapshotTypeTemporary, 0,
                                                  &internal_id, 0, 0, 0, 0, 0);
    if (made == os::kErrorBusy) {
      os::Sleep(kBusyStorageRetryMs);
      continue;
    }
    if (made != os::kErrorSuccess) {
      LogAlways(failure_line, method, made);
      return made;
    }
    break;
  }
  // The record is filled by hand instead of listing the snapshots again. The copy loop needs the
  // internal id for the differences and the type to decide on a commit; the "0" gives the time
  // field readable text for the log.
  SnapshotInformation record{};
  record.internal_id = internal_id;
  record.type = kSnapshotTypeTemporary;
  record.creation_time[0] = '0';
  list->push_back(record);
  temporary->push_back(internal_id);
  return os::kErrorSuccess;
}

// Waits out a busy storage for each id. Another failure is logged and the loop goes on to the next
// id, so one stubborn snapshot does not keep the rest, and the result of the run is not changed.
void DeleteTemporarySnapshots(const char* method, CHAStorageDevice* storage,
                              const std::vector<uint32_t>& temporary) {
  for (const uint32_t internal_id : temporary) {
    uint32_t deleted = os::kErrorBusy;
    while ((deleted = storage->DeleteSnapshot(internal_id)) == os::kErrorBusy) {
      os::Sleep(kBusyStorageRetryMs);
    }
    if (deleted != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, pStorageDevice->DeleteSnapshot(0x%x) failed with error "
                "code 0x%x!",
                method, internal_id, deleted);
    }
  }
}

// The partner's request that commits `snapshot` there under its own name, ids and time.
PartnerSnapshotRequest CommitRequest(const SnapshotInformation& snapshot) {
  PartnerSnapshotRequest request;
  request.lun = 0;
  request.method = 1;
  // The text fields have a fixed width and may fill it without a terminator, so strnlen bounds
  // each copy. The time is decimal text turned into a number; text without digits gives 0.
  request.name = std::string(snapshot.name, strnlen(snapshot.name, sizeof snapshot.name));
  request.description =
      std::string(snapshot.description, strnlen(snapshot.description, sizeof snapshot.description));
  request.sync_id = snapshot.sync_id;
  request.type = snapshot.type;
  request.creation_time = std::strtoull(
      std::string(snapshot.creation_time, strnlen(snapshot.creation_time, sizeof snapshot.creation_time))
          .c_str(),
      nullptr, 10);
  return request;
}

// Entry 0 is left out, and the result is never below `id`, so calls can be chained over two lists:
// {9, 3, 5} from 0 gives 5, then {0, 4, 7} from 5 gives 7. An empty list returns `id` unchanged.
uint32_t LargestSyncIdAfterFirst(const std::vector<SnapshotInformation>& list, uint32_t id) {
  for (size_t i = 1; i < list.size(); ++i) id = std::max(id, list[i].sync_id);
  return id;
}

}  // namespace

// Walks neighbouring pairs of the snapshot list, sending for each pair the blocks that differ, and
// adds one last pair once client writes are forwarded. The work is in a lambda, so that its many
// returns share one ending: drain the pool, cancel an open enumeration, close the run and delete
// the thread's own snapshots.
uint32_t CHAPartnerNode::FastSnapshotSynchronizationThread(SyncThreadContext* context) {
  static const char kName[] = "CHAPartnerNode::FastSnapshotSynchronizationThread";
  FunctionTracer trace(kName);
  auto* storage =
      context != nullptr ? dynamic_cast<CHAStorageDevice*>(context->StorageDevice) : nullptr;
  if (context == nullptr || context->PartnerNode == nullptr || storage == nullptr ||
      context->SyncBarrier == nullptr || context->SnapshotID == 0) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    // StartRun has not been called yet and EndRun will not be reached from here, so the partner's
    // running mark and status are set by hand.
    if (context != nullptr && context->PartnerNode != nullptr) {
      context->PartnerNode->SetIsSynchronizingByCurrent(false);
      context->PartnerNode->SetSyncStatus(3);
    }
    return os::kErrorInvalidParameter;
  }
  CHAPartnerNode* node = context->PartnerNode;
  const uint32_t sector_size = context->SectorSizeInUCHARs;
  node->StartRun(kSyncTypeFastSnapshot, 0);
  // The pool, the temporary ids and the cursor live outside the lambda because the ending still
  // needs them after it returns. A non-zero cursor stands for a difference enumeration that is
  // still open.
  CSyncTasksPool<CReadWriteSyncTask> pool;
  std::vector<uint32_t> temporary;
  uint64_t cursor = 0;
  auto run = [&]() -> uint32_t {
    if (const uint32_t told = node->NotifyPreStart(kName); told != 0) return told;
    std::vector<SnapshotInformation> list;
    if (const uint32_t listed = storage->GetSnapshotsList(&list, true); listed != 0) {
      LogAlways("%s: EXITing with failure, pStorageDevice->GetSnapshotsList() failed with error "
                "%d!",
                kName, static_cast<int>(listed));
      return listed;
    }
    if (list.empty()) {
      LogAlways("%s: EXITing with failure, Snapshots list can't be empty!", kName);
      return os::kErrorGenFailure;
    }
    if (context->SnapshotID != kEveryListedSnapshot) {
      const auto base = std::find_if(list.begin(), list.end(), [&](const SnapshotInformation& s) {
        return s.sync_id == context->SnapshotID;
      });
      if (base == list.end()) {
        LogAlways("%s: Snapshot ID 0x%x was not found in the snapshots list!", kName,
                  context->SnapshotID);
        return os::kErrorNotFound;
      }
      // The base itself stays as entry 0, the older side of the first pair: ids {10, 20, 30} with
      // base 20 become {20, 30}.
      list.erase(list.begin(), base);
    }
    // All three conditions must hold for a record to go; one that fails any of them stays in the
    // chain.
    std::erase_if(list, [](const SnapshotInformation& s) {
      return !IsSynchronousSnapshotType(s.type) && s.status != kSnapshotCreated &&
             s.flags == kSkippedSnapshotFlags;
    });
    // A single entry makes no pair: the loop below would end at once and report success with
    // nothing copied and forwarding never switched on. The extra snapshot turns {S} into {S, T},
    // so S to T is copied first and T to the intermediate snapshot last.
    if (list.size() == 1) {
      if (const uint32_t taken = TakeTemporarySnapshot(
              kName, storage, "BeforeSyncStart",
              "%s: EXITing with failure, pStorageDevice->CreateShanpshot() failed with error 0x%x!",
              &list, &temporary);
          taken != 0) {
        return taken;
      }
    }
    for (size_t i = 0; i < list.size(); ++i) {
      LogDetail("%s: synchronization snapshot list: index = %u, sync ID = 0x%x, int ID = 0x%x, "
                "type = 0x%x, name = '%s', des = '%s', time = %s",
                kName, static_cast<unsigned>(i), list[i].sync_id, list[i].internal_id,
                list[i].type, list[i].name, list[i].description, list[i].creation_time);
    }
    // The size of what changed from the first listed snapshot to the current data, in KiB.
    uint64_t total = 0;
    // Called again during the copy, because the far end is the current data and the difference can
    // grow while clients write.
    auto count_total = [&]() -> uint32_t {
      const uint32_t counted =
          storage->GetSnapshotsDiffStatistic(list[0].internal_id, kCurrentData, &total);
      if (counted != 0) {
        LogAlways("%s: EXITing with failure, pStorageDevice->GetSnapshotsDiffStatistic() failed "
                  "with error 0x%x!",
                  kName, counted);
      }
      return counted;
    };
    if (const uint32_t counted = count_total(); counted != 0) return counted;
    LogDetail("%s: ullTotalDiffDataSizeInKB = %" PRIu64 " KB.", kName, total);
    node->total_units_.exchange(static_cast<int64_t>(total));
    // A flag left from an earlier run would stop the loop at its first check.
    node->SetSyncTaskFailedFlag(false);
    if (const uint32_t made = pool.Initialize(kFastSnapshotQueueLength); made != 0) {
      LogAlways("%s: EXITing with failure, syncTasksFreePool.Initialize(%d) failed with error %d!",
                kName, static_cast<int>(kFastSnapshotQueueLength), static_cast<int>(made));
      return made;
    }
    bool final_pair = false;
    uint64_t processed = 0;
    uint64_t shown = 0;
    for (size_t i = 0, j = 1; j < list.size();) {
      {
        // The inner block ends before the commit below. On leaving it `drain` runs first, being
        // declared last, and then the snapshot device is released, so this pair's requests have
        // ended before the partner is asked for a snapshot.
        std::vector<uint64_t> blocks;
        uint32_t chunk_bytes = 0;
        cursor = 0;
        if (const uint32_t read = storage->GetSnapshotsDiff(list[i].internal_id,
                                                            list[j].internal_id, &cursor,
                                                            &blocks, &chunk_bytes, 0);
            read != 0) {
          LogAlways("%s: EXITing with failure, GetSnapshotsDiff(...)  failed, error code 0x%x!",
                    kName, read);
          return read;
        }
        LogDetail("%s: sanp1ID = 0x%x, sanp2ID = 0x%x", kName, list[i].internal_id,
                  list[j].internal_id);
        // Block addresses are in sectors while the chunk size comes in bytes: 65536 bytes with
        // 512-byte sectors give 128. The floor of 1 keeps a request from being empty.
        const uint32_t chunk_sectors = std::max<uint32_t>(1, chunk_bytes / sector_size);
        std::unique_ptr<CSnapshotStorageDevice> mounted;
        CLumivaneStorageDevice* source = storage;
        // A normal pair is read from its newer snapshot, so the partner gets the data as of that
        // point. The final pair is read from the storage itself: client writes are forwarded by
        // then, and the older image in the snapshot could overwrite a newer write at the partner.
        if (!final_pair) {
          mounted.reset(storage->CreateSnapshotStorageDevice(list[j].internal_id));
          if (mounted == nullptr) {
            LogAlways("%s: EXITing with failure, "
                      "pStorageDevice->CreateSnapshotStorageDevice(...)  failed!",
                      kName);
            return os::kErrorGenFailure;
          }
          source = mounted.get();
        }
        // No request may outlive the snapshot device it reads.
        ScopeGuard drain([&] { pool.WaitFullPool(true, kSnapshotDrainPollMs); });
        for (bool done = false;;) {
          for (size_t b = 0; b < blocks.size();) {
            if (node->SyncStopRequested()) {
              LogAlways("%s: Synchronization stop event occured.", kName);
              return os::kErrorCancelled;
            }
            // Tasks finish on other threads, so a failure shows up here some requests later. Those
            // that fail after the last check are caught once the pool has drained.
            if (node->GetSyncTaskFailedFlag()) {
              LogAlways("%s: Some sync task failed!", kName);
              return os::kErrorGenFailure;
            }
            TakeSyncQuantum(context);
            const uint64_t first = blocks[b++];
            uint32_t sectors = chunk_sectors;
            // Adjacent chunks are joined into one request. With 128-sector chunks, a limit of 256
            // and blocks {0, 128, 256, 1024}, the requests are 0 for 256 sectors, 256 for 128 and
            // 1024 for 128. The limit is tested before a chunk is added, so a request may pass it
            // by less than one chunk.
            while (b < blocks.size() && blocks[b] == blocks[b - 1] + chunk_sectors &&
                   sectors < context->IOBlockSizeInSectors) {
              sectors += chunk_sectors;
              ++b;
            }
            CReadWriteSyncTask* task = pool.PopTask(true);
            task->Initialize(node->parent_, node, source, context->SyncBarrier, &pool, first,
                             sectors, sector_size);
            // The task may be back in the pool, or already reused, when this returns; the lines
            // below therefore work from the local `sectors`.
            task->ExecuteTask();
            // Counts KiB handed to tasks, not yet confirmed by the partner: 256 sectors of 512
            // bytes add 128.
            processed += static_cast<uint32_t>(sectors * sector_size) / 1024;
            node->processed_units_.exchange(static_cast<int64_t>(processed));
            // The total is measured again only when the old one would raise the percentage. With
            // 50 of 1000 KiB done and 4 shown, 5 triggers a recount; if the total is now 2000 the
            // result is 2, and the shown value stays at 4 instead of falling.
            if (total != 0 && processed * 100 / total > shown) {
              if (const uint32_t counted = count_total(); counted != 0) return counted;
              LogDetail("%s: updated ullTotalDiffDataSizeInKB = %" PRIu64 " KB.", kName, total);
              node->total_units_.exchange(static_cast<int64_t>(total));
              const uint64_t percent = total != 0 ? processed * 100 / total : 0;
              if (percent > shown) {
                node->SetSyncPercent(
                    static_cast<uint32_t>(std::min<uint64_t>(percent, kSnapshotRunPercentLimit)));
                shown = percent;
              }
            }
          }
          // Tested after the batch has been sent, because the batch that arrives with `done` set
          // still holds blocks to copy.
          if (cursor == 0 || done) break;
          if (const uint32_t next = storage->GetSnapshotsDiffNext(cursor, &blocks, &done);
              next != 0) {
            LogAlways("%s: EXITing with failure, GetSnapshotsDiffNext(...)  failed, error code "
                      "0x%x!",
                      kName, next);
            return next;
          }
          // The storage drops a context with its last batch.
          if (done) cursor = 0;
          LogDetail("%s: next dif sanp1ID = 0x%x, sanp2ID = 0x%x, ullSnapshotProcessedDataInKB = "
                    "%" PRIu64,
                    kName, list[i].internal_id, list[j].internal_id, processed);
        }
        cursor = 0;
      }
      LogDetail("%s: before next snap ullTotalProcessedDataSizeInKB = %" PRIu64 ".", kName,
                processed);
      if (final_pair) {
        LogDetail("%s: All snapshots were synchronized.", kName);
        LogDetail("%s: Wait for all tasks complete...", kName);
        // The failed flag is final only when the last request has returned, so success is decided
        // after this wait.
        pool.WaitFullPool(true, kSnapshotDrainPollMs);
        if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
        LogDetail("%s: All tasks complete correctly.", kName);
        return os::kErrorSuccess;
      }
      // The partner has to take this snapshot before the next pair is sent, since those blocks
      // would change the state it stands for. Other types are passed over without a commit.
      if (IsCopiedSnapshotType(list[j].type)) {
        if (const uint32_t committed =
                node->SendCreateSnapshotCommand(CommitRequest(list[j]), false, nullptr);
            committed != 0) {
          LogAlways("%s: EXITing with failure, pPartnerNode->SendAsyncCommitSnapshotCommand() "
                    "failed with error code 0x%x!",
                    kName, committed);
          return committed;
        }
      }
      ++i;
      ++j;
      if (j == list.size()) {
        // No client write to the partner is in flight or starts while its forwarding is
        // switched on and the point is taken from which the last pair copies.
        node->start_sync_guard_.enter_writer();
        // Released on leaving this block, also when the snapshot fails, so client writes do not
        // stay held.
        ScopeGuard leave([&] { node->start_sync_guard_.leave_writer(); });
        // Forwarding goes on before the snapshot is taken and both happen under the writer lock: a
        // write from before the point is found in the last difference, a later one is forwarded,
        // and none falls between.
        node->SetIsClientWriteRetransmissionAllowed(true);
        if (node->parent_ != nullptr) {
          node->parent_->SendRetransmissionClientTrafficOnOffForPartnerToPartners(
              static_cast<uint8_t>(node->GetPriority()), true);
        }
        if (const uint32_t taken = TakeTemporarySnapshot(
                kName, storage, "SyncIntermediateSnapshot",
                "%s: EXITing with failure, pStorageDevice->CreateShanpshot() failed with error "
                "code 0x%x!",
                &list, &temporary);
            taken != 0) {
          return taken;
        }
        // The snapshot just appended makes the list longer than `j` again, which gives the loop
        // its one extra round.
        final_pair = true;
      }
    }
    return os::kErrorSuccess;
  };
  const uint32_t result = node->OutcomeOfRun(run());
  if (result != os::kErrorSuccess) {
    pool.WaitFullPool(true, kSnapshotDrainPollMs);
    // Still set when the run left in the middle of an enumeration, for example on a stop request.
    // The requests have been waited for before it is cancelled.
    if (cursor != 0) {
      if (const uint32_t cancelled = storage->CancelSnapshotsDiff(cursor); cancelled != 0) {
        LogAlways("%s: EXITing with failure, pStorageDevice->CancelSnapshotsDiff() failed with "
                  "error code 0x%x!",
                  kName, cancelled);
      }
    }
  }
  node->EndRun(result, kSyncTypeFastSnapshot, &pool, false);
  // Left until now because the last pairs name these snapshots in their difference calls and may
  // read from one. They are deleted after success and failure alike.
  DeleteTemporarySnapshots(kName, storage, temporary);
  LogInfo("%s: Event: FastSnapshot_Synchronization_Complete ErrorCode:%d", kName,
          static_cast<int>(result));
  return result;
}

// Sends the sectors from the resume point to the end in ascending packages, either data from the
// mounted snapshot or a stretch without a source, and then commits that snapshot at the partner.
// Checks beyond the two null tests sit in the lambda, so their failures also reach
// AfterSynchronization.
uint32_t CHAPartnerNode::FullSnapshotSynchronizationThread(SyncThreadContext* context) {
  static const char kName[] = "CHAPartnerNode::FullSnapshotSynchronizationThread";
  FunctionTracer trace(kName);
  if (context == nullptr || context->PartnerNode == nullptr) {
    LogAlways("%s: EXITing with failure, one of the specified parameters is incorrect!", kName);
    return os::kErrorInvalidParameter;
  }
  CHAPartnerNode* node = context->PartnerNode;
  const uint64_t first = node->SyncResumePoint();
  // The end sector is inclusive, hence `at <= last` in the loop and the `+ 1` where a remaining
  // length is worked out.
  const uint64_t last = context->EndSector;
  const uint32_t sector_size = context->SectorSizeInUCHARs;
  CSyncTasksPool<CPackagedSyncTask> pool;
  auto* storage = dynamic_cast<CHAStorageDevice*>(context->StorageDevice);
  auto set_snapshot_id = [&](uint32_t id) {
    std::lock_guard hold(node->sync_progress_lock_);
    context->SnapshotID = id;
  };
  auto run = [&]() -> uint32_t {
    if (context->SnapshotID == 0 || storage == nullptr || sector_size == 0) {
      LogAlways("%s: EXITing with failure, one of the specified parameters is incorrect!", kName);
      return os::kErrorInvalidParameter;
    }
    if (const uint32_t prepared =
            node->BeforeSynchronization(&pool, kSyncTypeFullSnapshot, context->SyncQueueLength,
                                        static_cast<int64_t>(last - first), context->ContinueSync);
        prepared != 0) {
      LogAlways("%s: EXITing with failure, unable to make an initial preparations!", kName);
      return prepared;
    }
    // Without a parent the type becomes 0, which matches neither branch below, so the parent is
    // only used where it exists.
    const uint32_t node_type = node->parent_ != nullptr ? node->parent_->node_type() : 0;
    if (node_type == kSynchronousNodeType) {
      // A zero id was refused above, so from here on zero means that a seeding snapshot is needed.
      // A fresh run drops the id it was given and takes a new one; a continued run keeps its id,
      // so it goes on copying the same image.
      if (context->ContinueSync == 0) set_snapshot_id(0);
      if (context->SnapshotID == 0) {
        std::vector<SnapshotInformation> local, remote;
        if (const uint32_t listed = storage->GetSnapshotsList(&local, true); listed != 0) {
          LogAlways("%s: EXITing with failure, unable to enumerate local snapshots (%d)!", kName,
                    static_cast<int>(listed));
          return listed;
        }
        uint32_t id = LargestSyncIdAfterFirst(local, 0);
        // An empty list (1287) adds nothing.
        if (const uint32_t listed = node->SendGetSnapshotsListCommand(&remote);
            listed != 0 && listed != os::kErrorUnidentifiedError) {
          LogAlways("%s: EXITing with failure, unable to enumerate remote snapshots (%d)!", kName,
                    static_cast<int>(listed));
          return listed;
        }
        // One above the largest id counted on either side: with 5 here and 7 at the partner the
        // new snapshot asks for 8.
        id = LargestSyncIdAfterFirst(remote, id) + 1;
        uint32_t seeded = id;
        if (const uint32_t taken = node->parent_->CreateSynchronousSnapshot(
                0, "Synchronization complete",
                "Initial seeding point, automatically created by the synchronization procedure.",
                kSnapshotTypeUser, 0, 0, &seeded, 0, 0, 1, 0);
            taken != 0) {
          LogAlways("%s: EXITing with failure, unable to create the initial synchronisation "
                    "snapshot (%d)!",
                    kName, static_cast<int>(taken));
          return taken;
        }
        // The id is passed by address, and the value left in it is the one searched for below. The
        // list is read again after this, so that it can include the new snapshot.
        set_snapshot_id(seeded);
      }
    }
    // Nothing is copied or committed for a replica in this case, but the shared ending still runs.
    if (context->SnapshotID == kEveryListedSnapshot && node_type == kReplicaNodeType) {
      return os::kErrorSuccess;
    }
    std::vector<SnapshotInformation> list;
    if (const uint32_t listed = storage->GetSnapshotsList(&list, true); listed != 0) {
      LogAlways("%s: EXITing with failure, unable to get a list of snapshots (%d)!", kName,
                static_cast<int>(listed));
      return listed;
    }
    // An empty list is only logged here; the search below then finds no entry and ends the run
    // with an invalid parameter.
    if (list.empty()) {
      LogAlways("assertion failed: %s:%d (%s)", "HAPartnerNode", 2217, "!snapshots.empty()");
    }
    const auto found = std::find_if(list.begin(), list.end(), [&](const SnapshotInformation& s) {
      return s.sync_id == context->SnapshotID;
    });
    if (found == list.end()) {
      LogAlways("%s: EXITing with failure, unable to find the specified snapshot!", kName);
      return os::kErrorInvalidParameter;
    }
    const SnapshotInformation snapshot = *found;
    std::unique_ptr<CSnapshotStorageDevice> mounted(
        storage->CreateSnapshotStorageDevice(snapshot.internal_id));
    if (mounted == nullptr) {
      // The thread's error is read before the log call can change it. Zero is replaced by a
      // general failure, or the failed mount would be returned as success.
      const uint32_t error = os::ThreadError();
      LogAlways("%s: EXITing with failure, unable to mount the specified snapshot!", kName);
      return error != 0 ? error : os::kErrorGenFailure;
    }
    // Has three states: 0 before the first call, an open enumeration, or kNoMoreDifferences at the
    // end. The guards run in reverse order, so packages drain first, then an open enumeration is
    // cancelled, then the snapshot is unmounted.
    uint64_t cursor = 0;
    ScopeGuard cancel([&] {
      if (cursor != 0 && cursor != kNoMoreDifferences) storage->CancelSnapshotsDiff(cursor);
    });
    // No package may outlive the snapshot device it reads, nor the enumeration it came from.
    ScopeGuard drain([&] { pool.WaitFullPool(false, kSnapshotDrainPollMs); });
    const uint32_t block_sectors = context->IOBlockSizeInSectors;
    // With 512-byte sectors 0x40000 bytes are 512 sectors, with 4096-byte sectors 64.
    const uint32_t unallocated_limit = std::max<uint32_t>(1, kUnallocatedPackageBytes / sector_size);
    std::vector<uint64_t> blocks;
    size_t next = 0;
    uint32_t chunk_sectors = 1;
    for (uint64_t at = first; at <= last;) {
      // Both checks come before a task is popped, so these returns leave none outside the pool.
      if (node->SyncStopRequested()) return os::kErrorCancelled;
      if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
      CPackagedSyncTask* task = pool.PopTask(false);
      TakeSyncQuantum(context);
      // The next batch is fetched only when the current one is used up. The first call compares
      // with id 0 from the resume point; later ones continue from the cursor.
      if (next == blocks.size() && cursor != kNoMoreDifferences) {
        next = 0;
        uint32_t read = 0;
        if (cursor == 0) {
          uint32_t chunk_bytes = 0;
          read = storage->GetSnapshotsDiff(0, snapshot.internal_id, &cursor, &blocks,
                                           &chunk_bytes, node->SyncResumePoint());
          chunk_sectors = std::max<uint32_t>(1, chunk_bytes / sector_size);
        } else {
          bool done = false;
          read = storage->GetSnapshotsDiffNext(cursor, &blocks, &done);
          if (done) cursor = 0;
        }
        if (read != 0) {
          // The task was popped but never executed, so it will not return by itself. Without this
          // push the drain would wait for a pool that cannot become full.
          pool.PushTask(task);
          LogAlways("%s: EXITing with failure, unable to retrieve the set of changed data blocks!",
                    kName);
          return read;
        }
        // Zero after a call means the enumeration is complete, even if it all came in the first
        // batch. Left at zero, it would make the next refill start again from the beginning.
        if (cursor == 0) cursor = kNoMoreDifferences;
      }
      // Blocks wholly behind the current sector were copied already.
      while (next < blocks.size() && blocks[next] + chunk_sectors <= at) ++next;
      uint32_t sectors = 0;
      CLumivaneStorageDevice* source = nullptr;
      const uint64_t remaining = last - at + 1;
      if (next == blocks.size()) {
        sectors = static_cast<uint32_t>(std::min<uint64_t>(remaining, unallocated_limit));
      } else if (blocks[next] > at) {
        // Stops at the next block, the package limit or the end, whichever is nearest. With a
        // limit of 512, a block 300 sectors ahead gives 300 and one 2048 ahead gives 512. `source`
        // stays null, which sets the package apart from one with data.
        sectors = static_cast<uint32_t>(
            std::min<uint64_t>(std::min<uint64_t>(blocks[next] - at, unallocated_limit), remaining));
      } else {
        // A block that starts before the current sector is copied from its start: copying a
        // range twice is harmless, skipping one is not.
        at = blocks[next];
        uint64_t covered = 0;
        // With 128-sector chunks, a limit of 512, `at` 0 and blocks {0, 128, 384, 1024}, `covered`
        // goes 128, 256, 384 for the gap, then 512, and 1024 waits for a later package. A gap is
        // added only if a block follows it below the limit, so a package does not end in one. The
        // last block may pass the limit by less than a chunk.
        while (next < blocks.size() && covered < block_sectors) {
          if (blocks[next] <= at + covered) {
            covered = blocks[next] - at + chunk_sectors;
            ++next;
          } else if (blocks[next] < at + block_sectors) {
            covered = blocks[next] - at;  // the unallocated gap up to it travels in the package
          } else {
            break;
          }
        }
        // The last chunk can reach beyond the end sector, so the length is cut there.
        sectors = static_cast<uint32_t>(std::min<uint64_t>(covered, last - at + 1));
        source = mounted.get();
      }
      // No barrier is passed: the data comes from the mounted snapshot, not from the storage that
      // clients write to.
      task->Initialize(node->parent_, node, source, nullptr, &pool, at, sectors, sector_size);
      at += sectors;
      task->ExecuteTask();
      // A range of one sector shows 0 until the run ends.
      const uint64_t done = std::min(at, last + 1) - std::min(at, first);
      // The divisor is one less than the sector count, so the end would show more than 100: for
      // sectors 0 to 99 it is 100 * 100 / 99 = 101, cut to 100. The test for equal ends avoids a
      // division by zero.
      node->SetSyncPercent(last == first ? 0
                                         : static_cast<uint32_t>(std::min<uint64_t>(
                                               done * 100 / (last - first), 100)));
      node->processed_units_.exchange(static_cast<int64_t>(done));
    }
    LogDetail("%s: Wait until every task would be completed.", kName);
    pool.WaitFullPool(false, kSnapshotDrainPollMs);
    // The loop ends by sector, so the cursor may still be open here; in that case the guard stays
    // armed and cancels it.
    if (cursor == 0 || cursor == kNoMoreDifferences) cancel.Dismiss();
    if (node->GetSyncTaskFailedFlag()) return os::kErrorGenFailure;
    LogDetail("%s: Every task has been completed successfullly.", kName);
    // Reached only with the pool drained and the failed flag clear, so the partner names the
    // snapshot after its data has arrived.
    if (const uint32_t committed =
            node->SendCreateSnapshotCommand(CommitRequest(snapshot), false, nullptr);
        committed != 0) {
      LogAlways("%s: EXITing with failure, unable to commit the snapshot at the remote node!",
                kName);
      return committed;
    }
    return os::kErrorSuccess;
  };
  const uint32_t result = node->OutcomeOfRun(run());
  // Runs for each result of the lambda, whose guards have by then drained the pool and released
  // the snapshot if it was mounted.
  node->AfterSynchronization(result, kSyncTypeFullSnapshot, &pool);
  return result;
}

}  // namespace duplane
