// The cache control of a node with a write-back cache: the cache is on only while a copy of the
// data is safe elsewhere, that is while this node and some synchronous partner are
// synchronized; otherwise written data waits on the storage itself.
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kCacheRun[] = "CHADevice::RunThreadControlCache";
constexpr char kCacheThread[] = "CHADevice::ThreadControlCache";
constexpr uint32_t kCacheCycleMs = 5000;

}  // namespace

uint32_t CHADevice::RunThreadControlCache() {
  FunctionTracer tracer(kCacheRun);
  if (!m_StorageDevice.HasCache()) {
    // The reason for the false answer is read from the thread's error before anything else runs,
    // since a later call could overwrite it. Not found means there is no cache to control: the
    // caller gets success and no thread starts.
    const uint32_t error = os::ThreadError();
    if (error == os::kErrorNotFound) {
      LogAlways("%s: Return silently, because the node does not have a write-back cache.", kCacheRun);
      return os::kErrorSuccess;
    }
    LogAlways("%s: EXITing with failure, unable to get a cache settings (%u)!", kCacheRun, error);
    return error;
  }
  const uint32_t started =
      cache_worker_.Start("cache control", [this] { return ThreadControlCache(); },
                          os::kErrorInvalidHandle);
  // This is the value handed to Start above, so a worker that already exists is told apart from a
  // thread that could not be created; the caller gets either error back.
  if (started == os::kErrorInvalidHandle) {
    LogAlways("%s: Controlling thread already exists (Handle: 0x%p)!", kCacheRun,
              static_cast<void*>(&cache_worker_));
  } else if (started != 0) {
    LogAlways("%s: Unable to start a new thread(%d)!", kCacheRun, static_cast<int>(started));
  }
  return started;
}

void CHADevice::StopThreadControlCache() { cache_worker_.Stop("CHADevice::StopThreadControlCache"); }

uint32_t CHADevice::ThreadControlCache() {
  FunctionTracer tracer(kCacheThread);
  // Starting from false, the first switch can only be an enable: cycles that want the cache off
  // before then make no storage call.
  bool applied = false;
  while (!cache_worker_.StopRequested(kCacheCycleMs)) ControlCacheCycle(&applied);
  return os::kErrorCancelled;
}

void CHADevice::ControlCacheCycle(bool* applied) {
  bool wanted = false;
  // Out of step, this node wants the cache off whatever its partners' states, and the partner lock
  // is not taken.
  if (get_sync_status() == HA_SYNC_STATUS_SYNCHRONIZED) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    std::vector<CHAPartnerNode*> mirrors;
    GetPartnerNodes(&mirrors, SYNCH_MIRROR);
    for (CHAPartnerNode* mirror : mirrors) {
      // One synchronized mirror is enough: with one out of step and one synchronized, wanted ends
      // true.
      wanted |= mirror->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED;
    }
  }
  if (wanted == *applied) return;
  LogAlways("%s: Event: %s", kCacheThread,
            wanted ? "Enable cache, one of partners become to synchronized state."
                   : "Disable cache, all partners become to not synchronized state.");
  const uint32_t switched = wanted ? m_StorageDevice.EnableCache() : m_StorageDevice.DisableCache();
  // A failed switch leaves the old value, so the next cycle sees the difference, logs the event
  // and tries again.
  if (switched == os::kErrorSuccess) *applied = wanted;
}

}  // namespace duplane
