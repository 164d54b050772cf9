// CHAStorageDevice: the mirrored device's view of its underlying storage (its m_StorageDevice).
// Beside the storage device's commands it tells whether the storage supports snapshots and
// size extension and whether it is read-only, reads its cache settings and switches its
// write-back cache, and carries the mirrored device's part in a shadow copy of the storage.
// Every operation is a named control request or a SCSI command to the storage; nothing is kept
// but the features read by UpdateFeaturesInfo. Any thread; an uninitialised storage gives 31.
//
// The storage's snapshots (storage_snapshots.cpp, storage_snapshot_diffs.cpp) are known by the
// storage's internal id and by the unique id the plug-in gives them (sync id in the upper half,
// type in the lower); every snapshot operation but the metadata initialisation, the metadata
// change, the creation status and the difference cancel answers 21 until the metadata has been
// initialised once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/lumivane_storage_device.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {

class CAsyncTaskCustom;
class CSnapshotStorageDevice;

struct StorageFeatures {
  uint32_t bIsExtendSupported = 0;
  uint32_t bIsSnapshotSupported = 0;
};

// Cache levels of "StorageGetCacheSettings" and the mode of a write-back cache.
inline constexpr uint32_t kCacheLevelFirst = 1;
inline constexpr uint32_t kCacheLevelSecond = 2;
inline constexpr uint32_t kCacheModeWriteBack = 1;

class CHAStorageDevice : public CLumivaneStorageDevice {
 public:
  CHAStorageDevice();
  ~CHAStorageDevice() override;

  // Deletes the snapshot-metadata task, then closes the storage.
  uint32_t Close(uint32_t flags) override;

  // Reads the features: 0, also when the storage knows no "StorageFeaturesInfo" (none then);
  // a flag is set only by the exact value "Yes".
  uint32_t UpdateFeaturesInfo();
  virtual StorageFeatures GetFeaturesInfo() const { return features_; }
  // MODE SENSE's write-protect bit; a storage that cannot answer counts as read-only.
  virtual bool IsReadOnly();

  uint32_t EnableCache();
  uint32_t DisableCache();
  // The settings of cache `level` into the outputs that are not null (each parsed as an
  // unsigned decimal; one the answer lacks keeps what the caller put there). 31 when the
  // storage answers "Failed: operation cannot be completed." or nothing.
  uint32_t GetCacheSettings(uint32_t level, uint32_t* mode, uint32_t* size, uint32_t* expiry,
                            uint32_t* current_size_mb);
  // True when level 1 (or, after a mode other than 0 and 1, level 2) has a write-back cache;
  // the thread's last error is 0 then, 1168 for no such cache, or the failure's status.
  bool HasCache();
  // Whether the storage writes back as far as this device last learnt (HasCache's answer, or
  // the cache it switched since), without asking it: false before it was ever asked.
  bool WritesBack() const { return writes_back_.load(std::memory_order_relaxed); }

  // The shadow-copy hooks: whether the storage needs a snapshot (the storage's answer word; 1627
  // for a bad SCSI status), the notice that one is in progress, and the preparation before one
  // (997 while the storage is still preparing).
  uint32_t IsVssSnapshotNeeded(bool* needed, uint32_t* answer);
  uint32_t SendVssInProgressCommand();
  uint32_t PrepareBeforeSnapshot(bool vss);

  // The storage's snapshots. Creation with method 1 waits for the storage to finish (polling
  // every 100 ms, at most the creation wait limit, then 1460) and gives the internal id; any
  // other method returns once the storage took the request. 170 when the storage is busy, 31
  // when it refused or no serial id could be made, 1287 when it reports a failed creation.
  virtual uint32_t CreateSnapshot(uint8_t lun, uint32_t method, const std::string& name,
                                  const std::string& description, uint32_t sync_id, uint32_t type,
                                  uint32_t vss_implicit, uint32_t* out, uint64_t creation_time,
                                  uint32_t vss_sync_id, uint32_t vss_commit, uint32_t vss_only,
                                  uint32_t ignore_vss);
  // The creation status of the storage's task (1 running, 0 done) and the internal id it made.
  uint32_t GetAsyncSnapshotCreationStatus(uint32_t task_id, uint32_t* status,
                                          uint32_t* internal_id);
  virtual uint32_t DeleteSnapshot(uint32_t internal_id);
  // The last listed snapshot of `sync_id` deleted: 1168 when none has it.
  virtual uint32_t DeleteSnapshotBySyncId(uint32_t sync_id);
  // Every snapshot of `type` whose sync id is not in `keep` and whose flags are 0 deleted (single
  // failures ignored): the list read's status.
  virtual uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep);
  // The storage's list, `internal` asking for its internal snapshots too.
  virtual uint32_t GetSnapshotsList(std::vector<SnapshotInformation>* out, bool internal);
  // The newest synchronous snapshot (types 1, 2, 16, 0xFFFFFFFF), or the synchronous snapshot of
  // `sync_id`: 0 also when none matched, the record then untouched.
  uint32_t GetLastSynchronousSnapshotInfo(SnapshotInformation* out);
  virtual uint32_t GetSnapshotInfoBySyncId(uint32_t sync_id, SnapshotInformation* out);
  // The device's data set back to the first snapshot of `sync_id`: 1168 none, 1627 refused.
  uint32_t Revert(uint32_t sync_id);
  virtual uint32_t ChangeSnapshotMetaData(uint32_t internal_id, uint32_t sync_id, uint32_t type);
  // The snapshot exposed by the storage's plug-in under `target_name`
  // (storage_snapshot_mount.cpp): 0; 87 without a name; 1627 when the storage refuses; the
  // preparation's status when the storage gives the request no buffer.
  virtual uint32_t MountSnapshot(uint32_t internal_id, const char* target_name);
  // A new device of the storage's plug-in that reads snapshot `internal_id`
  // (storage_snapshot_mount.cpp), owned by the caller; null with the thread's error set: 21
  // before the metadata initialisation, 31 without the plug-in's entry points, 14 without
  // memory, else the status of the step that failed.
  virtual CSnapshotStorageDevice* CreateSnapshotStorageDevice(uint32_t internal_id);
  // Numbers the snapshots without a unique id after the last synchronous one, then marks the
  // snapshots initialised; the asynchronous form runs it on the metadata task once the storage is
  // ready (8 when the task cannot be made, else the task's start failure).
  virtual uint32_t InitializeSnapshotsMetaData();
  uint32_t InitializeSnapshotsMetaDataAsync();
  void SetSnapshotsInitialized(bool initialized);
  bool GetSnapshotsInitialized() const;

  // The chunks changed between two snapshots (internal ids; low 0 asks for every allocated chunk
  // of `high`, high 0xFFFFFFFF means the current data), read in batches through a context the
  // storage keeps: `*context` 0 once the last batch came. Block addresses are first sectors of
  // chunks of `*block_size` bytes.
  uint32_t GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                            std::vector<uint64_t>* blocks, uint32_t* block_size,
                            uint64_t start_lba);
  uint32_t GetSnapshotsDiffNext(uint64_t context, std::vector<uint64_t>* blocks, bool* last);
  uint32_t CancelSnapshotsDiff(uint64_t context);
  // The size of the difference (the storage's unit: KiB).
  uint32_t GetSnapshotsDiffStatistic(uint32_t low, uint32_t high, uint64_t* size);

  // How long a creation with method 1 may stay "in progress" before it gives up with 1460.
  void SetCreationWaitLimit(uint32_t milliseconds) { creation_wait_limit_ms_ = milliseconds; }

 private:
  // 21 with its log line while the metadata is not initialised, else 0.
  uint32_t RefuseUninitialised(const char* method) const;
  // The newest synchronous snapshot (of `*sync_id` when given) copied into `out`, if any.
  uint32_t FindSynchronousSnapshot(const char* method, const uint32_t* sync_id,
                                   SnapshotInformation* out);
  // The list read without the initialisation check.
  uint32_t ReadSnapshotsList(const char* method, std::vector<SnapshotInformation>* out,
                             bool internal);
  // A query of `pairs` whose answer gets a buffer of its own, asked once more at the size the
  // storage names when it is too small: 0 with the answer pairs, or the storage's status.
  uint32_t AskWithGrowingAnswer(const char* method, const std::vector<ssc::NameValuePair>& pairs,
                                const char* too_small_text, ssc::Pairs* answer);
  // Sends one request of `name` (with the further pair when `key` is set) and returns the
  // value of the answer pair `name`: 0, the storage's status, or 31 (`*found` false) when the
  // answer lacks it.
  uint32_t AskForResult(const char* method, const char* name, const char* key, const char* value,
                        std::string* result, bool* found);
  uint32_t SwitchCache(const char* method, const char* request);
  // Forwards a shadow-copy command of `sub_code` with an optional 4-byte answer word.
  uint32_t SendVssCommand(const char* method, uint8_t sub_code, uint32_t* answer);

  std::unique_ptr<CAsyncTaskCustom> async_init_;  // the snapshot-metadata task, once started
  StorageFeatures features_;
  std::atomic<uint32_t> snapshots_initialized_{0};  // bInit: set once, never cleared
  std::atomic<uint32_t> creation_wait_limit_ms_;
  std::atomic<bool> writes_back_{false};
};

}  // namespace duplane
