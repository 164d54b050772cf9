/*
 * Mounts a device's targets from this node, and in the global task also has the partners run
 * mounts of their own. Both tasks get the device through Init and work in ExecuteTask, which
 * records its outcome with SetStatusError before it returns. The global task starts a partner's
 * mount under a fresh task id and polls that id until it is done, fails or runs out of time. The
 * first failure ends either task, and nothing here undoes mounts already made.
 */
#include "mirror_plugin/tasks/mount_tasks.h"

#include <cinttypes>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/clock.h"

namespace duplane {
namespace {

// Error codes of the global task; the local one passes on the error it received, or 0.
constexpr uint32_t kInternalError = 1359;
constexpr uint32_t kPartnerUnreachable = 21;
constexpr uint32_t kPartnerTaskFailed = 6849;
constexpr uint32_t kTimeout = 1460;

}  // namespace

CAsyncTaskKestrinMount::CAsyncTaskKestrinMount(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskKestrinMount) {}
// Stop is called here because once a base destructor runs, the ExecuteTask override and device_
// are already gone.
CAsyncTaskKestrinMount::~CAsyncTaskKestrinMount() { Stop(); }

// The device is borrowed, not owned, so it has to outlive the task. A refused call leaves device_
// as it was.
uint32_t CAsyncTaskKestrinMount::Init(CHADevice* device) {
  if (device == nullptr) return InvalidTaskParameter("CAsyncTaskKestrinMount::Init");
  device_ = device;
  return 0;
}

uint32_t CAsyncTaskKestrinMount::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskKestrinMount::ExecuteTask";
  if (device_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 0);
    return kTaskFailed;
  }
  CMSInitiatorISCSITransport transport;
  if (!transport.IsCoreInitialized()) transport.CoreInitialization();  // its result is not used
  std::string initiator;
  // Only the error code matters: the name is not used afterwards, but a failed lookup ends the
  // task before any mount is tried.
  if (const uint32_t error = transport.GetCurrentInitiatorName(&initiator); error != 0) {
    SetStatusError(kTaskFailed, error);
    return kTaskFailed;
  }
  if (device_->KestrinMountLocalTarget() != 0) {
    // The error stays 0 here, so a caller has to judge by the status and not by the error.
    SetStatusError(kTaskFailed, 0);
    return kTaskFailed;
  }
  // Taken before the list is read and held until the method returns, so it covers every use of the
  // raw partner pointers.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&device_->partner_lock);
  std::vector<CHAPartnerNode*> partners;
  device_->GetPartnerNodes(&partners, 1);
  for (CHAPartnerNode* partner : partners) {
    if (const uint32_t error = device_->KestrinMountPartnerTarget(partner); error != 0) {
      SetStatusError(kTaskFailed, error);
      return kTaskFailed;
    }
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

CAsyncTaskGlobalKestrinMount::CAsyncTaskGlobalKestrinMount(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskGlobalKestrinMount) {}
CAsyncTaskGlobalKestrinMount::~CAsyncTaskGlobalKestrinMount() { Stop(); }

uint32_t CAsyncTaskGlobalKestrinMount::Init(CHADevice* device) {
  if (device == nullptr) return InvalidTaskParameter("CAsyncTaskGlobalKestrinMount::Init");
  device_ = device;
  return 0;
}

uint32_t CAsyncTaskGlobalKestrinMount::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskGlobalKestrinMount::ExecuteTask";
  if (device_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, kInternalError);
    return kTaskFailed;
  }
  CMSInitiatorISCSITransport transport;
  // Unlike the local task, this one gives up when the core cannot be initialised.
  if (!transport.IsCoreInitialized() && transport.CoreInitialization() != 0) {
    SetStatusError(kTaskFailed, kInternalError);
    return kTaskFailed;
  }
  CDistributedCriticalSection* section = device_->distributed_section;
  // The guard gets Enter's result, or 0 when the device has no section. It is declared before the
  // reader lock and therefore destroyed after it, so the section outlasts the lock.
  CDistributedCriticalSectionGuard leave(section, section != nullptr ? section->Enter() : 0);
  if (device_->KestrinMountLocalTarget() != 0) {
    SetStatusError(kTaskFailed, kTaskFailed);
    return kTaskFailed;
  }
  // Stays held through the polling below, which can take up to the wait limit for each partner.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&device_->partner_lock);
  std::vector<CHAPartnerNode*> partners;
  device_->GetPartnerNodes(&partners, 1);
  // This node mounts the targets of all listed partners before the first of them is asked to run
  // its own mount.
  for (CHAPartnerNode* partner : partners) {
    if (device_->KestrinMountPartnerTarget(partner) != 0) {
      SetStatusError(kTaskFailed, kTaskFailed);
      return kTaskFailed;
    }
  }
  // Partners are served one at a time: the next gets its command only after the previous one
  // reports done, and each has its own id and deadline.
  for (CHAPartnerNode* partner : partners) {
    const uint64_t id = device_->GetUniqueAsyncTaskID();
    if (partner->SendAsyncKestrinMountCommand(id) != 0) {
      SetStatusError(kTaskFailed, kPartnerUnreachable);
      return kTaskFailed;
    }
    // A partner's task that stays pending is given up after the wait limit, not polled forever.
    const uint64_t deadline = os::MonotonicMilliseconds() + kPartnerTaskWaitLimitMs;
    for (;;) {
      uint32_t status = 0;
      uint32_t error = 0;
      if (const uint32_t sent = partner->SendGetAsyncTaskStatusCommand(id, &status, &error);
          sent != 0) {
        LogAlways("%s: EXITing with failure, SendGetAsyncTaskStatusCommand() failed, error code "
                  "0x%x!",
                  kMethod, sent);
        SetStatusError(kTaskFailed, kPartnerUnreachable);
        return kTaskFailed;
      }
      if (status == kTaskDone) {
        LogDetail("%s: Kestrin mount task 0x%" PRIx64 " complete.", kMethod, id);
        break;
      }
      // Anything other than done or running counts as failure. The partner's own status and error
      // go to the log only; the caller sees kPartnerTaskFailed.
      if (status != kTaskRunning) {
        LogAlways("%s: Kestrin mount task 0x%" PRIx64 " failed, status 0x%x, error code 0x%x",
                  kMethod, id, status, error);
        SetStatusError(kTaskFailed, kPartnerTaskFailed);
        return kTaskFailed;
      }
      LogDetail("%s: Kestrin mount task 0x%" PRIx64 " pending...", kMethod, id);
      // Checked after the status query, so a partner is asked at least once and a result that
      // arrives late still counts. At 1000 ms between polls, the 600000 ms limit allows roughly
      // 600 of them.
      if (os::MonotonicMilliseconds() >= deadline) {
        LogAlways("%s: Kestrin mount task 0x%" PRIx64 " still pending after %u ms, given up.",
                  kMethod, id, kPartnerTaskWaitLimitMs);
        SetStatusError(kTaskFailed, kTimeout);
        return kTaskFailed;
      }
      os::Sleep(kPartnerPollIntervalMs);
    }
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

}  // namespace duplane
