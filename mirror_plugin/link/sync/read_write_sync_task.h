// CReadWriteSyncTask: copies one region of a device's storage to a partner that is being
// synchronised. It holds the region in the device's block barrier (client writes to it wait),
// clears the region in the partner's bitmap, reads it from the storage and sends it as a partner
// data write of write type 2; on completion it leaves the barrier, records its outcome in the
// partner's progress (a failed region is marked again and moves the resume point back to it)
// and pushes itself back to its pool.
//
// A task is initialised and executed by the synchronisation thread and completed on whichever
// thread finished its last I/O; only one I/O of a task is in flight at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "mirror_plugin/core/lumivane_storage_device.h"
#include "mirror_plugin/link/partner_async_request.h"
#include "mirror_plugin/link/sync/sync_tasks_pool.h"

namespace duplane {

class CBlocksBarrier;
class CHAPartnerNode;
class HAPartnerNodeOwner;

class CReadWriteSyncTask {
 public:
  CReadWriteSyncTask() = default;
  CReadWriteSyncTask(const CReadWriteSyncTask&) = delete;
  CReadWriteSyncTask& operator=(const CReadWriteSyncTask&) = delete;

  // For `sectors` sectors at `start_sector`; the buffer is kept when it is large enough.
  void Initialize(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                  CLumivaneStorageDevice* storage, CBlocksBarrier* barrier,
                  CSyncTasksPool<CReadWriteSyncTask>* pool, uint64_t start_sector,
                  uint32_t sectors, uint32_t sector_size);
  void ExecuteTask();
  PartnerAsyncScsiRequest* GetPartnerWriteRequest() { return &partner_write_; }

 private:
  static void StorageReadRequestCompletedCallback(void* context);
  static void PartnerWriteRequestCompletedCallback(void* context);
  // Ends the task with `local_failure` (0, 14 without a buffer, 1117 for a failed read).
  void CompleteTask(uint32_t local_failure);

  HAPartnerNodeOwner* device_ = nullptr;
  CHAPartnerNode* partner_ = nullptr;
  CLumivaneStorageDevice* storage_ = nullptr;
  CBlocksBarrier* barrier_ = nullptr;
  CSyncTasksPool<CReadWriteSyncTask>* pool_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t buffer_capacity_ = 0;
  uint32_t buffer_size_ = 0;
  uint64_t start_sector_ = 0;
  uint32_t sectors_ = 0;
  uint32_t sector_size_ = 0;
  StorageReadWriteRequest storage_read_{};
  PartnerAsyncScsiRequest partner_write_;
};

}  // namespace duplane
