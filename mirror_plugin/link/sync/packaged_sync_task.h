// CPackagedSyncTask: copies one region to a partner for a run that reads a mounted snapshot. A
// region with data is read and sent as a partner data write of write type 2; a region that
// reads as all zero bytes, or one given without a storage device (nothing changed there), is
// sent as a WRITE SAME(16) with the UNMAP bit and one zero sector. Like the read-write task it
// clears its region in the partner's bitmap first, records its outcome in the partner's
// progress at its end and pushes itself back to its pool; it takes no barrier.
#pragma once

#include <cstdint>
#include <memory>

#include "mirror_plugin/link/partner_async_request.h"
#include "mirror_plugin/link/sync/sync_tasks_pool.h"

namespace duplane {

class CBlocksBarrier;
class CHAPartnerNode;
class CLumivaneStorageDevice;
class HAPartnerNodeOwner;

class CPackagedSyncTask {
 public:
  CPackagedSyncTask() = default;
  CPackagedSyncTask(const CPackagedSyncTask&) = delete;
  CPackagedSyncTask& operator=(const CPackagedSyncTask&) = delete;

  // `storage` may be null: the region is then sent as zeros. The barrier is not used.
  void Initialize(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                  CLumivaneStorageDevice* storage, CBlocksBarrier* barrier,
                  CSyncTasksPool<CPackagedSyncTask>* pool, uint64_t start_sector,
                  uint32_t sectors, uint32_t sector_size);
  void ExecuteTask();

 private:
  static void storage_cb(uint32_t error, uint32_t bytes_read, void* context);
  static void network_cb(void* context);
  // Ends the task with `result`: 0; 14 out of memory; 88 the partner's write failed; 1117 the
  // local read failed (reported to the device).
  void complete_i(uint32_t result);

  HAPartnerNodeOwner* device_ = nullptr;
  CLumivaneStorageDevice* storage_ = nullptr;
  CHAPartnerNode* partner_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t buffer_capacity_ = 0;  // whole pages
  uint64_t start_sector_ = 0;
  uint32_t sectors_ = 0;
  uint32_t sector_size_ = 0;
  std::unique_ptr<PartnerAsyncScsiRequest> request_;  // kept for the task's life
  CSyncTasksPool<CPackagedSyncTask>* pool_ = nullptr;
};

}  // namespace duplane
