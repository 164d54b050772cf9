#pragma once

#include <mutex>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "foundation/memory/shared_ptr.h"

// The console's backup servers, each once by identity (HostID::IsEqual). Thread-safe: every
// operation holds the list's lock. Made on first use by GetBackupServersStorage, destroyed at
// exit.
class BackupServersStorage {
 public:
  BackupServersStorage() = default;
  BackupServersStorage(const BackupServersStorage&) = delete;
  BackupServersStorage& operator=(const BackupServersStorage&) = delete;

  // False for an empty server or one the store holds already.
  bool AddServer(const SharedPtr<BackupServer>& server);
  // Removes the server of that identity; false when there is none.
  bool RemoveServer(const HostID& server);
  bool IsServerExist(const HostID& server) const;
  // The backup server of that identity; empty when the store has none.
  SharedPtr<BackupServer> FindServer(const HostID& server) const;
  // The first backup server whose address text or host name equals `address` (any case);
  // empty for an empty text or none.
  SharedPtr<BackupServer> FindServerByAddress(const std::string& address) const;

 private:
  SharedPtr<BackupServer> FindLocked(const HostID& server) const;

  mutable std::mutex mutex_;
  std::vector<SharedPtr<BackupServer>> servers_;
};

BackupServersStorage& GetBackupServersStorage();
