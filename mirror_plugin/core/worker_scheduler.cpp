// The device's scheduler: once a minute it purges the finished asynchronous tasks, keeps the
// system's update service off while this node holds the only valid copy of the data, rechecks
// the views of partners synchronised elsewhere where automatic synchronisation is off, and on the
// mirror on duty takes a synchronous snapshot when at least 1 GiB has changed since the last one
// and the last scheduled one is ten minutes old.
#include <cstdint>
#include <mutex>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

constexpr char kSchedulerRun[] = "CHADevice::RunThreadScheduler";
constexpr char kSchedulerThread[] = "CHADevice::ThreadScheduler";
constexpr uint32_t kSchedulerCycleMs = 60000;
constexpr uint32_t kFinishedTaskKeptMs = 300000;
constexpr uint32_t kUpdateServiceEnable = 1, kUpdateServiceDisable = 2;
constexpr uint64_t kScheduledSnapshotPauseSeconds = 600;
constexpr uint64_t kScheduledSnapshotMiB = 1024;
constexpr uint32_t kCurrentState = 0xFFFFFFFFu;
constexpr uint32_t kScheduledSnapshotType = 2;
constexpr char kScheduledSnapshotName[] = "ScheduledSnapshot";

uint64_t UtcSeconds() { return static_cast<uint64_t>(os::ToUnixSeconds(os::CurrentClock().UtcNow())); }

}  // namespace

uint32_t CHADevice::RunThreadScheduler() {
  FunctionTracer tracer(kSchedulerRun);
  RunWriteOrderUpkeep();
  // What the thread would do first runs here, so that the device is registered with the
  // service's scheduler once it is created; a failure ends only the scheduling, not the device.
  if (const uint32_t prepared = PrepareScheduler(); prepared != os::kErrorSuccess) {
    return os::kErrorSuccess;
  }
  const uint32_t started = scheduler_worker_.Start(
      "scheduler", [this] { return ThreadScheduler(); }, os::kErrorInvalidHandle);
  if (started == os::kErrorInvalidHandle) {
    LogAlways("%s: Thread already exist or wrong initialized (m_hThreadSnapshotScheduler = 0x%p)!",
              kSchedulerRun, static_cast<void*>(&scheduler_worker_));
  } else if (started != 0) {
    LogAlways("%s: CreateThread() failed, error code %d!", kSchedulerRun,
              static_cast<int>(started));
  }
  return started;
}

void CHADevice::StopThreadScheduler() {
  scheduler_worker_.Stop("CHADevice::StopThreadScheduler");
  StopWriteOrderUpkeep();
}

uint32_t CHADevice::PrepareScheduler() {
  {
    // A device without partners has no names to admit.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    if (const uint32_t acl = m_PartnerNodes.empty()
                                 ? os::kErrorSuccess
                                 : AddUpdateIqnsAclForPartners(m_PartnerNodes, {});
        acl != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, ACL record adding failed with error 0x%x!",
                kSchedulerThread, acl);
      return acl;
    }
    // The target takes the partners' link logins before any partner's login needs them.
    if (!m_PartnerNodes.empty()) RegisterPartnerLinkLogins();
  }
  if (const uint32_t registered = Schedule_i(ssc::kSchedulerRegister, nullptr); registered != 0) {
    LogAlways("%s: EXITing with failure, Unable to register device in scheduler, error code "
              "(0x%x)!",
              kSchedulerThread, registered);
    return registered;
  }
  if (node_type_ != SYNCH_MIRROR && node_type_ != ASYNCH_REPLICA) {
    LogAlways("%s: Scheduler thread execution has stopped for node 0x%x type.", kSchedulerThread,
              node_type_);
    return os::kErrorNotSupported;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::ThreadScheduler() {
  FunctionTracer tracer(kSchedulerThread);
  for (;;) {
    if (scheduler_worker_.StopRequested(kSchedulerCycleMs)) return os::kErrorCancelled;
    if (const uint32_t ended = SchedulerCycle(UtcSeconds()); ended != os::kErrorSuccess) {
      return ended;
    }
  }
}

uint32_t CHADevice::SchedulerCycle(uint64_t now) {
  {
    std::lock_guard<std::mutex> hold(tasks_lock_);
    std::erase_if(tasks_, [](CAsyncTaskCustom* task) {
      const uint32_t status = task->GetStatus();
      if ((status != kTaskDone && status != kTaskFailed) || task->RemainsFinished() <= kFinishedTaskKeptMs) {
        return false;
      }
      delete task;
      return true;
    });
  }
  const bool synchronized_partner = IsExistSynchronizedPartner();
  if (!wu_service_disabled_ && get_is_node_active() && !synchronized_partner) {
    if (SendWUSControlRequest(kUpdateServiceDisable) == os::kErrorSuccess) {
      wu_service_disabled_ = true;
    }
  } else if (wu_service_disabled_ && synchronized_partner) {
    if (SendWUSControlRequest(kUpdateServiceEnable) == os::kErrorSuccess) {
      wu_service_disabled_ = false;
    }
  }
  // A device whose automatic synchronisation is off runs no thread of it, which would recheck
  // the views of partners other nodes synchronise: a view gone stale marked this node's writes
  // for such a partner for good while the partner served in step. The recheck starts no
  // synchronisation.
  if (node_type_ == SYNCH_MIRROR && !IsAutoSyncRunning()) RecheckPartnersSynchronizedElsewhere();
  if (node_type_ != SYNCH_MIRROR || m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0) {
    return os::kErrorSuccess;
  }
  return ScheduledSnapshot(now);
}

uint32_t CHADevice::ScheduledSnapshot(uint64_t now) {
  SnapshotInformation last = NewSnapshotInformation();
  if (const uint32_t read = m_StorageDevice.GetLastSynchronousSnapshotInfo(&last); read != 0) {
    LogAlways("%s: EXITing with failure, unable to get the last snapshot info (Error: 0x%x, "
              "Target: '%s').",
              kSchedulerThread, read, own_target_name_.c_str());
    return read;
  }
  SendLastSynchronousSnapshotIdNotifyToPartners(last.sync_id);
  if (!get_is_node_active()) {
    LogAlways("%s: Current node(%s) is not active.", kSchedulerThread, own_target_name_.c_str());
    return os::kErrorSuccess;
  }
  DeleteUnnecessarySnapshots();
  bool on_duty = true;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      on_duty &= !(partner->GetNodeType() == SYNCH_MIRROR &&
                   partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED &&
                   partner->GetPriority() < priority_);
    }
  }
  if (!on_duty) {
    LogAlways("%s: Current node(%s) isn't on duty.", kSchedulerThread, own_target_name_.c_str());
    return os::kErrorSuccess;
  }
  if (now - last_scheduled_snapshot_time_ < kScheduledSnapshotPauseSeconds) {
    LogAlways("%s: The last snapshot was less then %u minutes ago (Node: '%s').", kSchedulerThread,
              10u, own_target_name_.c_str());
    return os::kErrorSuccess;
  }
  uint64_t changed_kib = 0;
  if (const uint32_t diff =
          m_StorageDevice.GetSnapshotsDiffStatistic(last.internal_id, kCurrentState, &changed_kib);
      diff != 0) {
    LogAlways("%s: EXITing with failure, m_StorageDevice.GetSnapshotsDiffStatistic() failed with "
              "error 0x%x!",
              kSchedulerThread, diff);
    return diff;
  }
  if (changed_kib / 1024 < kScheduledSnapshotMiB) {
    LogAlways("%s: The difference between last synchronous snapshot and current state is(%llu MB)  "
              "less than %llu MB.(Node: '%s')",
              kSchedulerThread, static_cast<unsigned long long>(changed_kib / 1024),
              static_cast<unsigned long long>(kScheduledSnapshotMiB), own_target_name_.c_str());
    return os::kErrorSuccess;
  }
  uint32_t sync_id = 0;
  const uint32_t created =
      CreateSynchronousSnapshot(0, kScheduledSnapshotName, kScheduledSnapshotName,
                                kScheduledSnapshotType, 0, static_cast<uint32_t>(now), &sync_id, 0,
                                0, 1, 1);
  if (created == os::kErrorSuccess) {
    last_scheduled_snapshot_time_ = now;
  } else {
    // Tried again at the next minute.
    LogAlways("%s: Unable to create the scheduled snapshot (Error: 0x%x, Node: '%s').",
              kSchedulerThread, created, own_target_name_.c_str());
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
