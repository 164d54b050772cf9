/*
 * Decides which device may synchronise, by comparing a request with the holder and the waiting
 * queue. RequestSyncPermit either records the device as holder and drops its queue entry, or
 * leaves it one entry with its latest priority and type. ResetSyncPermit only frees the permit and
 * wakes nobody, so a waiting device gets it by asking again. Until EnablePermit is called,
 * requests are queued but not granted.
 */
#include "mirror_plugin/link/sync_scheduler.h"

#include <algorithm>

#include "mirror_plugin/link/sync/sync_thread_context.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {

// The static is built on the first call, which C++ makes safe when several threads arrive at once.
CSyncScheduler& CSyncScheduler::Instance() {
  static CSyncScheduler scheduler;
  return scheduler;
}

// The caller holds the lock; the iterator is good only until the queue changes.
std::vector<CSyncScheduler::Entry>::iterator CSyncScheduler::FindEntry(DeviceId device) {
  return std::find_if(queue_.begin(), queue_.end(),
                      [device](const Entry& entry) { return entry.device == device; });
}

// Equal priorities don't block each other: with 2 and 5 waiting, a request of 3 is refused because
// of the 2, while a request of 2 passes. An empty queue lets any request through. The caller holds
// the lock.
bool CSyncScheduler::CanBePermitted(uint32_t priority, uint32_t sync_type) const {
  for (const Entry& entry : queue_) {
    if (entry.priority < priority) return false;
    if (sync_type == kSyncTypeFull &&
        (entry.sync_type == kSyncTypeFast || entry.sync_type == kSyncTypeFastSnapshot)) {
      return false;
    }
  }
  return true;
}

bool CSyncScheduler::RequestSyncPermit(DeviceId device, uint32_t priority, uint32_t sync_type) {
  static const char kName[] = "CSyncScheduler::RequestSyncPermit";
  FunctionTracer trace(kName);
  CountingCriticalSectionGuard hold(&lock_);
  bool permitted = false;
  // A holder that asks again keeps the permit with the priority and type first recorded. Null is
  // excluded because a free permit is stored as null and would match.
  if (permitted_device_ == device && device != nullptr && IsPermitEnabled()) return true;
  if (IsPermitEnabled() && permitted_device_ == nullptr) {
    permitted = CanBePermitted(priority, sync_type);
    if (permitted) {
      permitted_device_ = device;
      permitted_priority_ = priority;
      permitted_sync_type_ = sync_type;
    }
  }
  auto entry = FindEntry(device);
  if (entry != queue_.end()) {
    if (permitted) {
      queue_.erase(entry);
    } else {
      // Updated in place, so a device that keeps asking never has two entries.
      entry->priority = priority;
      entry->sync_type = sync_type;
    }
  } else if (!permitted) {
    queue_.push_back({device, priority, sync_type});
  }
  LogDetail("%s: bCanBePermitted = %u", kName, permitted ? 1u : 0u);
  return permitted;
}

bool CSyncScheduler::UpdateSyncPermit(DeviceId device) {
  FunctionTracer trace("CSyncScheduler::UpdateSyncPermit");
  CountingCriticalSectionGuard hold(&lock_);
  if (permitted_device_ == device) return true;
  LogAlways("%s: Permit wasn't updated, deviceId(0x%p) isn't equal to permitted request "
            "deivceId(0x%p)!",
            "CSyncScheduler::UpdateSyncPermit", device, permitted_device_);
  return false;
}

bool CSyncScheduler::ResetSyncPermit(DeviceId device) {
  FunctionTracer trace("CSyncScheduler::ResetSyncPermit");
  CountingCriticalSectionGuard hold(&lock_);
  if (permitted_device_ == device) {
    permitted_device_ = nullptr;
    permitted_priority_ = 0;
    permitted_sync_type_ = 0;
    return true;
  }
  LogAlways("%s: Permit wasn't reset, deviceId(0x%p) isn't equal to permitted request "
            "deivceId(0x%p)!",
            "CSyncScheduler::ResetSyncPermit", device, permitted_device_);
  return false;
}

// Withdraws a waiting request only; a permit the device holds is left alone.
bool CSyncScheduler::RemoveRequestFromQueue(DeviceId device) {
  FunctionTracer trace("CSyncScheduler::RemoveRequestFromQueue");
  CountingCriticalSectionGuard hold(&lock_);
  auto entry = FindEntry(device);
  if (entry == queue_.end()) {
    LogAlways("%s: Request wasn't removed from queue, deviceId(0x%p) wasn't found!",
              "CSyncScheduler::RemoveRequestFromQueue", device);
    return false;
  }
  queue_.erase(entry);
  return true;
}

bool CSyncScheduler::IsRequestInQueue(DeviceId device) {
  CountingCriticalSectionGuard hold(&lock_);
  const bool found = FindEntry(device) != queue_.end();
  LogDetail("%s: bFound = %u", "CSyncScheduler::IsRequestInQueue", found ? 1u : 0u);
  return found;
}

bool CSyncScheduler::IsSyncPermitted(DeviceId device) {
  CountingCriticalSectionGuard hold(&lock_);
  // The null test keeps a free permit, stored as null, from counting as held by a null device.
  const bool permitted = device != nullptr && permitted_device_ == device;
  LogDetail("%s: bPermitted = %u", "CSyncScheduler::IsSyncPermitted", permitted ? 1u : 0u);
  return permitted;
}

// The flag is atomic, so it can be read with or without the lock; RequestSyncPermit reads it while
// holding the lock.
bool CSyncScheduler::IsPermitEnabled() const {
  const uint32_t enabled = m_bPermitEnabled.load();
  LogDetail("%s: m_bPermitEnabled = %u", "CSyncScheduler::IsPermitEnabled", enabled);
  return enabled != 0;
}

void CSyncScheduler::EnablePermit() { m_bPermitEnabled.store(1); }

}  // namespace duplane
