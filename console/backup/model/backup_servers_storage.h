#pragma once

#include <string>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"
#include "foundation/values/host_id/host_id.h"

namespace xml {
class XmlElement;
}

// The console's one list of the backup servers it knows, in the order they were added, each
// once by identity (BackupServer::IsSameServer), saved in the configuration file's section
// "storageServers". Made on first use by GetBackupServersStorage, released at the console's exit.
//
// Any thread: lookups take the list's reader lock, changes its writer lock. Lock order: the
// list first, then a server's own lock; a server never calls back into the list. A thread that
// reads must not change the list (it would wait for itself).
class BackupServersStorage {
 public:
  BackupServersStorage() = default;
  BackupServersStorage(const BackupServersStorage&) = delete;
  BackupServersStorage& operator=(const BackupServersStorage&) = delete;
  virtual ~BackupServersStorage() = default;

  int GetCount() const;
  // Empty at or past the end; a negative index throws std::invalid_argument.
  SharedPtr<BackupServer> GetServer(int index) const;
  // The server of that identity; empty when none.
  SharedPtr<BackupServer> FindServer(const HostID& host) const;
  bool ContainsHostID(const HostID& host) const;
  // The first server whose address text or host name equals `address` ignoring case, or whose
  // identity's display text equals it exactly (the wizards pass an address or the identity
  // text their context and their lists hold, which alone tells two servers of one address
  // apart); empty for an empty text or none.
  SharedPtr<BackupServer> FindServerByAddress(const std::string& address) const;
  // The first connected server after `index`; empty when none follows.
  SharedPtr<BackupServer> FindNextConnected(int index) const;
  bool ContainsServer(const SharedPtr<BackupServer>& server) const;
  // False, changing nothing, for an empty server or one the list holds already.
  bool AddServer(const SharedPtr<BackupServer>& server);
  // Removes the server of that identity; false when there is none.
  bool RemoveServer(const HostID& host);
  // The first server, in list order, with a virtual machine of that name, and the machine; both
  // empty when none.
  SharedPtr<VirtualHostInfo> FindVirtualMachine(const std::string& name,
                                                SharedPtr<BackupServer>& server) const;

  // Every server saves itself into `element`, in list order.
  void WriteXml(const xml::XmlElement& element) const;
  // Adds the servers of the element's "storageServer" children in document order; one without
  // an identity, or with one the list holds already, is dropped. Servers already listed stay.
  void ReadXml(const xml::XmlElement& element);

  // Every server takes its product from the catalogue, which the console loads after the
  // configuration file (BackupServer::RefreshProductInfo).
  void RefreshProductInfo() const;
  // Every server at state 1 (not connected), under the reader lock.
  void DisconnectAll() const;

 private:
  SharedPtr<BackupServer> FindLocked(const HostID& host) const;

  mutable RecursiveReaderLock lock_;
  std::vector<SharedPtr<BackupServer>> servers_;
};

// The process-wide list; the first call makes it empty. The console makes that first call on its
// main thread before a second thread can use the list.
BackupServersStorage& GetBackupServersStorage();

// Sets every listed server to state 1 and destroys the list (the console's exit, on the main
// thread); the next GetBackupServersStorage makes a new, empty one. Holders of a server keep it.
void ReleaseBackupServersStorage();
