// Tasks of the underlying storage and of the nodes' shared critical section: initialising the
// snapshot metadata once the storage is ready (CAsyncTaskSnapshotsMetaData, which its stop event
// cancels), and forcing the shared section free after a sharer's time-out (CAsyncTaskResetState).
#pragma once

#include <cstdint>

#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/runtime/async_task.h"

namespace duplane {

// How long the metadata task waits between two TEST UNIT READY while the storage becomes ready.
inline constexpr uint32_t kBecomingReadyRetryMs = 1000;

class CAsyncTaskSnapshotsMetaData final : public CAsyncTaskCustom {
 public:
  CAsyncTaskSnapshotsMetaData();
  ~CAsyncTaskSnapshotsMetaData() override;
  uint32_t Init(CHAStorageDevice* storage);

 protected:
  uint32_t ExecuteTask() override;

 private:
  uint32_t Fail(uint32_t error);
  CHAStorageDevice* storage_ = nullptr;
};

class CAsyncTaskResetState final : public CAsyncTaskCustom {
 public:
  CAsyncTaskResetState();
  ~CAsyncTaskResetState() override;
  uint32_t Init(CDistributedCriticalSection* section);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CDistributedCriticalSection* section_ = nullptr;
};

}  // namespace duplane
