#include "console/backup/model/backup_servers_storage.h"

#include "foundation/values/text_compare.h"

bool BackupServersStorage::AddServer(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  if (FindLocked(server->GetHostID()).Get() != nullptr) return false;
  servers_.push_back(server);
  return true;
}

bool BackupServersStorage::RemoveServer(const HostID& server) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = servers_.begin(); it != servers_.end(); ++it) {
    if ((*it)->GetHostID().IsEqual(server)) {
      servers_.erase(it);
      return true;
    }
  }
  return false;
}

bool BackupServersStorage::IsServerExist(const HostID& server) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return FindLocked(server).Get() != nullptr;
}

SharedPtr<BackupServer> BackupServersStorage::FindServer(const HostID& server) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return FindLocked(server);
}

SharedPtr<BackupServer> BackupServersStorage::FindServerByAddress(
    const std::string& address) const {
  if (address.empty()) return {};
  std::lock_guard<std::mutex> hold(mutex_);
  for (const SharedPtr<BackupServer>& held : servers_) {
    const HostID& host = held->GetHostID();
    if (EqualsIgnoringCase(host.GetIPAddressText(), address) ||
        EqualsIgnoringCase(host.GetHostName(), address)) {
      return held;
    }
  }
  return {};
}

SharedPtr<BackupServer> BackupServersStorage::FindLocked(const HostID& server) const {
  for (const SharedPtr<BackupServer>& held : servers_) {
    if (held->GetHostID().IsEqual(server)) return held;
  }
  return {};
}

BackupServersStorage& GetBackupServersStorage() {
  static BackupServersStorage storage;
  return storage;
}
