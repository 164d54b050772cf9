// The asynchronous tasks of snapshots: creating one on this node's storage or on all nodes,
// deleting one by its synchronisation id or all of a type but listed ones, and deleting one on
// all nodes. Each is constructed, given its parameters by Init (87 and nothing stored when a
// required one is missing) and started with Run; its thread sets the status and error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/runtime/async_task.h"

namespace duplane {

class CHADevice;

inline constexpr size_t kSnapshotTextLimit = 259;

class CAsyncTaskCreateSnapshot final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskCreateSnapshot(uint64_t task_id);
  ~CAsyncTaskCreateSnapshot() override;

  // Both devices, the name and the description are required; texts above 259 characters are
  // refused.
  uint32_t Init(CHADevice* device, CHAStorageDevice* storage, uint8_t lun, uint32_t method,
                const char* name, const char* description, uint32_t sync_id, uint32_t type,
                uint64_t creation_time, uint32_t vss_implicit, uint32_t vss_sync_id,
                uint32_t vss_commit, uint32_t vss_only, uint32_t ignore_vss);
  // The snapshot as the device's list shows it while it is made.
  void GetSnapshotInfo(SnapshotInformation* record) const;

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
  CHAStorageDevice* storage_ = nullptr;
  uint8_t lun_ = 0;
  uint32_t method_ = 1;
  std::string name_;
  std::string description_;
  uint32_t sync_id_ = 0;
  uint32_t type_ = 0;
  uint64_t creation_time_ = 0;
  uint32_t vss_implicit_ = 0;
  uint32_t vss_sync_id_ = 0;
  uint32_t vss_commit_ = 0;
  uint32_t vss_only_ = 0;
  uint32_t ignore_vss_ = 0;
};

class CAsyncTaskGlobalCreateSnapshot final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskGlobalCreateSnapshot(uint64_t task_id);
  ~CAsyncTaskGlobalCreateSnapshot() override;

  // The device, the name, the description and a type other than 0 are required.
  uint32_t Init(CHADevice* device, uint8_t lun, const char* name, const char* description,
                uint32_t type, uint32_t vss_implicit, uint32_t vss_snapshot_id,
                uint32_t vss_commit, uint32_t force_traffic_block, uint32_t ignore_vss);
  void GetSnapshotInfo(SnapshotInformation* record) const;

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
  uint8_t lun_ = 0;
  std::string name_;
  std::string description_;
  uint32_t type_ = 0;
  uint32_t vss_snapshot_id_ = 0;
  uint32_t vss_commit_ = 0;
  uint32_t force_traffic_block_ = 0;
  uint32_t ignore_vss_ = 0;
  std::atomic<uint32_t> sync_id_{0};  // the snapshot's, 0 until it is known
};

class CAsyncTaskDeleteSnapshot final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskDeleteSnapshot(uint64_t task_id);
  ~CAsyncTaskDeleteSnapshot() override;
  uint32_t Init(CHAStorageDevice* storage, uint32_t sync_id);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHAStorageDevice* storage_ = nullptr;
  uint32_t sync_id_ = 0;
};

class CAsyncTaskDeleteSnapshotsWithExceptions final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskDeleteSnapshotsWithExceptions(uint64_t task_id);
  ~CAsyncTaskDeleteSnapshotsWithExceptions() override;
  // The storage device and a type other than 0 are required; the list is copied.
  uint32_t Init(CHADevice* device, CHAStorageDevice* storage, uint32_t type,
                const std::vector<uint32_t>& keep);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
  CHAStorageDevice* storage_ = nullptr;
  uint32_t type_ = 0;
  std::vector<uint32_t> keep_;
};

class CAsyncTaskGlobalDeleteSnapshot final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskGlobalDeleteSnapshot(uint64_t task_id);
  ~CAsyncTaskGlobalDeleteSnapshot() override;
  uint32_t Init(CHADevice* device, uint32_t sync_id);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADevice* device_ = nullptr;
  uint32_t sync_id_ = 0;
};

}  // namespace duplane
