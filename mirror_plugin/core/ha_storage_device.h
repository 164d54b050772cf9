// CHAStorageDevice: the mirrored device's view of its underlying storage (its m_StorageDevice).
// Beside the storage device's commands it tells whether the storage supports snapshots and
// size extension and whether it is read-only, reads its cache settings and switches its
// write-back cache, and carries the mirrored device's part in a shadow copy of the storage.
// Every operation is a named control request or a SCSI command to the storage; nothing is kept
// but the features read by UpdateFeaturesInfo. Any thread; an uninitialised storage gives 31.
//
// The storage's snapshots (create, delete, list and their metadata) are declared here and come
// with the storage snapshots; until then each answers 50 with a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/lumivane_storage_device.h"

namespace duplane {

class CAsyncTaskCustom;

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

  // The shadow-copy hooks: whether the storage needs a snapshot (the storage's answer word; 1627
  // for a bad SCSI status), the notice that one is in progress, and the preparation before one
  // (997 while the storage is still preparing).
  uint32_t IsVssSnapshotNeeded(bool* needed, uint32_t* answer);
  uint32_t SendVssInProgressCommand();
  uint32_t PrepareBeforeSnapshot(bool vss);

  // The storage's snapshots.
  virtual uint32_t CreateSnapshot(uint8_t lun, uint32_t method, const std::string& name,
                                  const std::string& description, uint32_t sync_id, uint32_t type,
                                  uint32_t vss_implicit, uint32_t* out, uint64_t creation_time,
                                  uint32_t vss_sync_id, uint32_t vss_commit, uint32_t vss_only,
                                  uint32_t ignore_vss);
  virtual uint32_t DeleteSnapshotBySyncId(uint32_t sync_id);
  virtual uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep);
  virtual uint32_t InitializeSnapshotsMetaData();

 private:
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
};

}  // namespace duplane
