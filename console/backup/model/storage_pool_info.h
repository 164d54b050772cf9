#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/backup/client/client_entries.h"
#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/archive_list.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/backup/model/volume_info.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"

struct QuarlenStatusRecord;

// A storage pool of a backup server: its client entry and the server's addressing values, the
// pool record as the pool last reported it, the volumes it can be placed on and its archives by
// machine. Filled on the transport's thread through its ICallbackNotify side, under the writer
// lock for the whole handling of one message; the accessors read under the reader lock from any
// thread. Lists it hands out never change afterwards: a message replaces them as a whole.
class StoragePoolInfo : public ICallbackNotify {
 public:
  StoragePoolInfo(const BACKUP_SERVER_CLIENT_INFO& client, uint32_t connection, uint32_t sessionId);
  StoragePoolInfo(const StoragePoolInfo&) = delete;
  StoragePoolInfo& operator=(const StoragePoolInfo&) = delete;
  ~StoragePoolInfo() override = default;

  // OSQ_STORAGE_INFO, OSQ_STORAGE_VOLUMES_INFO, OSQ_STORAGE_ATTACH_LV_TARGET_RESULT,
  // OSQ_STORAGE_ARCHIVES and OSQ_STATUS_MSG; other codes are logged and dropped, and so is a
  // payload too short for its records.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Does nothing.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;
  // The completion of a command that gets no typed answer (create pool, clear pool): status 0
  // completes it with result 0, status 1 as failed; any other status leaves it pending.
  static void CompleteFromStatus(const QuarlenStatusRecord& record,
                                 const SharedPtr<QuarlenCommand>& command);

  std::string GetIDText() const;
  // The pool id's decimal text equals the text exactly.
  bool IsID(const std::string& text) const;
  std::string GetName() const;
  std::string GetPath() const;
  std::string GetDescription() const;
  uint32_t GetPoolType() const;
  // "VHD", "VMDK", "ISCSI" for types 0, 1, 2; empty otherwise.
  std::string GetTypeText() const;
  uint64_t GetSize() const;
  uint64_t GetUsedSize() const;
  bool IsActive() const;
  StoragePoolPolicy GetPolicy() const;
  _ROOTINFO GetInfo() const;
  uint32_t GetClientID() const;
  // Fixed at construction: no lock.
  bool IsOnline() const { return client_.IsOnline(); }
  uint32_t GetConnection() const { return connection_; }
  uint32_t GetSessionID() const { return sessionId_; }
  // The current volume list (never changed afterwards).
  SharedPtr<VolumeList> GetVolumes() const;
  // See FormatVolumesText.
  std::string GetVolumesText(std::string_view terminator, std::string_view separator) const;
  // The machine's list of base images in arrival order; empty pointer for an unknown key.
  SharedPtr<ArchiveList> GetMachineArchives(const std::string& machineKey) const;
  // A new list of every base image, machine after machine.
  SharedPtr<ArchiveList> GetArchives() const;

 private:
  void OnPoolInfo(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnVolumes(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnArchives(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnStatus(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);

  _ROOTINFO record_;
  const BACKUP_SERVER_CLIENT_INFO client_;
  const uint32_t connection_;
  const uint32_t sessionId_;
  SharedPtr<VolumeList> volumes_;
  ArchiveMap archives_;
  mutable RecursiveReaderLock lock_;
};
