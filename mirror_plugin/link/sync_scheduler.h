// CSyncScheduler: one process-wide permit for automatic synchronisation, held by one device at a
// time. A device that is refused waits in a queue, and the entries waiting there decide who may
// take a free permit: none that would overtake a waiting entry of a lower priority number, and
// no full synchronisation while a fast one waits. Every operation but the two on the enable flag
// runs under the scheduler's lock; any thread may call.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mirror_plugin/runtime/locks.h"

namespace duplane {

class CSyncScheduler {
 public:
  // A device as the scheduler knows it (the CHADevice's address).
  using DeviceId = const void*;

  CSyncScheduler() = default;
  CSyncScheduler(const CSyncScheduler&) = delete;
  CSyncScheduler& operator=(const CSyncScheduler&) = delete;

  // The plug-in's one scheduler.
  static CSyncScheduler& Instance();

  bool RequestSyncPermit(DeviceId device, uint32_t priority, uint32_t sync_type);
  // True while `device` holds the permit.
  bool UpdateSyncPermit(DeviceId device);
  // Gives the permit back: false (holder unchanged) when `device` does not hold it.
  bool ResetSyncPermit(DeviceId device);
  bool RemoveRequestFromQueue(DeviceId device);
  bool IsRequestInQueue(DeviceId device);
  bool IsSyncPermitted(DeviceId device);
  bool IsPermitEnabled() const;
  // Permits are refused until this is called once; there is no way back.
  void EnablePermit();

 private:
  struct Entry {
    DeviceId device;
    uint32_t priority;
    uint32_t sync_type;
  };
  std::vector<Entry>::iterator FindEntry(DeviceId device);
  bool CanBePermitted(uint32_t priority, uint32_t sync_type) const;

  DeviceId permitted_device_ = nullptr;
  uint32_t permitted_priority_ = 0;
  uint32_t permitted_sync_type_ = 0;
  std::vector<Entry> queue_;
  CountingCriticalSection lock_;
  std::atomic<uint32_t> m_bPermitEnabled{0};
};

}  // namespace duplane
