#include "console/tree/snapin_storage_pools.h"

#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/controller/backup_operations.h"
#include "console/controller/snapins_storage.h"

std::string WholeGigabytesText(uint64_t bytes) {
  return std::to_string(bytes / 1024 / 1024 / 1024) + " GB";
}

SnapinStoragePools::SnapinStoragePools(const SharedPtr<BackupServer>& server)
    : SnapinBackupItem({kStoragePools, 33405, 33404, 0, "IDS_TRV_STORAGE_POOL"}, server) {}

int SnapinStoragePools::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  if (server.Get() == nullptr || mode != kListMode) return static_cast<int>(children.size());
  for (int i = 0; i < server->GetStoragePoolCount(); ++i) {
    const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(i);
    if (pool.Get() != nullptr && pool->IsOnline()) {
      children.push_back(GetSnapinsStorage().CreateStoragePoolItem(pool, server->GetHostID(), 0));
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinStoragePools::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetHostID().IsEqual(other->GetHostID());
}

void SnapinStoragePools::RunCommand(unsigned commandId) {
  if (commandId == kRefreshCommand) RefreshBackupServerViews(GetBackupServer());
}

SnapinStoragePool::SnapinStoragePool(const SharedPtr<StoragePoolInfo>& pool, const HostID& host, int parentKind)
    : SnapinBackupItem({kStoragePool, 33405, 33934, 33420, nullptr}, {}), host_(host) {
  SetStoragePool(pool);
  SetParentKind(parentKind);
}

SharedPtr<BackupServer> SnapinStoragePool::FindServer() const { return GetBackupServersStorage().FindServer(host_); }

void SnapinStoragePool::Localize(int) {
  if (GetStoragePool().Get() != nullptr) SetName(GetStoragePool()->GetName());
}

std::string SnapinStoragePool::GetDisplayName() const {
  const std::string name = GetStoragePool().Get() != nullptr ? GetStoragePool()->GetName() : std::string();
  if (GetParentKind() != kArchivesList) return name;
  return name + "(" + host_.GetIPAddressText() + ")";
}

std::string SnapinStoragePool::GetFieldValue(const std::string& key) const {
  const SharedPtr<StoragePoolInfo>& pool = GetStoragePool();
  if (pool.Get() == nullptr) return {};
  if (key == "STORAGE_POOL_NAME") return pool->GetName();
  if (key == "STORAGE_POOL_PATH") return pool->GetPath();
  if (key == "STORAGE_POOL_TYPE") return pool->GetTypeText();
  // The two state words stay as they are in every language.
  if (key == "STORAGE_POOL_STATE") return pool->IsActive() ? "active" : "not valid";
  if (key == "SNAPIN_FIELD_STORAGE_POOL_KEEP_COUNT") return std::to_string(static_cast<int32_t>(pool->GetPolicy().GetKeepCount()));
  if (key == "SNAPIN_FIELD_STORAGE_POOL_KEEP_TIME") return std::to_string(static_cast<int32_t>(pool->GetPolicy().GetKeepPeriod()));
  if (key == "SNAPIN_FIELD_STORAGE_POOL_DESCRIPTION") return pool->GetDescription();
  if (key == "STORAGE_POOL_SIZE") return WholeGigabytesText(pool->GetSize());
  if (key == "STORAGE_POOL_USED_SIZE") return WholeGigabytesText(pool->GetUsedSize());
  return {};
}

int SnapinStoragePool::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  const SharedPtr<StoragePoolInfo>& pool = GetStoragePool();
  if (pool.Get() == nullptr || mode != kListMode) return static_cast<int>(children.size());
  const SharedPtr<ArchiveList> archives = pool->GetArchives();
  if (archives.Get() == nullptr) return static_cast<int>(children.size());
  const SharedPtr<BackupServer> server = FindServer();
  for (const SharedPtr<Archive>& archive : *archives) {
    if (archive.Get() != nullptr) children.push_back(GetSnapinsStorage().CreateArchiveItem(archive, pool, server));
  }
  return static_cast<int>(children.size());
}

bool SnapinStoragePool::IsEqual(const SharedPtr<SnapinItem>& other) const {
  if (!IsSameKind(other) || !IsSameParentKind(other) || !host_.IsEqual(other->GetHostID())) return false;
  // Two pools of one server are two rows: the same pool is the one of the same id.
  const SharedPtr<StoragePoolInfo>& mine = GetStoragePool();
  const SharedPtr<StoragePoolInfo>& theirs = other->GetStoragePool();
  return mine.Get() != nullptr && theirs.Get() != nullptr && mine->GetIDText() == theirs->GetIDText();
}

std::string SnapinStoragePool::GetIdentityKey() const {
  return host_.GetKey() + "\n" + (GetStoragePool().Get() != nullptr ? GetStoragePool()->GetIDText() : std::string());
}

bool SnapinStoragePool::IsExist() const {
  if (GetStoragePool().Get() == nullptr || !GetStoragePool()->IsOnline()) return false;
  return GetParentKind() != kArchivesList || IsConnectedBackupServer(FindServer());
}

void SnapinStoragePool::RunCommand(unsigned commandId) {
  const SharedPtr<BackupServer> server = FindServer();
  // Every command of the pool works through its server: one the console no longer lists gets
  // none of them (its pool shows its last values only).
  if (server.Get() == nullptr) return;
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  switch (commandId) {
    case kAddDeduplicationTargetCommand:
      operations->RunAddDDTargetWizard(server, GetStoragePool());
      RefreshBackupServerViews(server);
      break;
    case kRefreshCommand: RefreshBackupServerViews(server); break;
    case kConfigurePoolCommand: operations->RunConfigureStoragePoolWizard(server, GetStoragePool()); break;
    case kClearCommand: operations->ClearStoragePool(GetStoragePool()); break;
    default: break;
  }
}
