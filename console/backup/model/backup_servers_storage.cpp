/*
 * Keeps the known servers in one vector behind a reader-writer lock and hands them out as shared
 * pointers, so a server found here outlives its removal from the list. Identity decides what
 * counts as the same server: adding, finding and loading compare host ids, not pointers. Loading
 * builds its servers aside and merges them under the writer lock. The list itself is a single
 * instance, made on demand and released under a separate mutex.
 */
#include "console/backup/model/backup_servers_storage.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "foundation/sync/recursive_reader_scopes.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// Guards only the making and releasing of the instance; the contents of the list have their own
// lock_.
std::mutex instanceLock;
std::unique_ptr<BackupServersStorage> instance;  // guarded by instanceLock

}  // namespace

int BackupServersStorage::GetCount() const {
  ReaderScope read(lock_);
  return static_cast<int>(servers_.size());
}

// With three servers, index 2 gives the last, 3 an empty pointer and -1 throws. A caller that
// counts first and then walks the indexes must expect an empty pointer, since another thread can
// remove a server in between.
SharedPtr<BackupServer> BackupServersStorage::GetServer(int index) const {
  if (index < 0) throw std::invalid_argument("negative index " + std::to_string(index));
  ReaderScope read(lock_);
  return static_cast<std::size_t>(index) < servers_.size() ? servers_[static_cast<std::size_t>(index)]
                                                           : SharedPtr<BackupServer>();
}

SharedPtr<BackupServer> BackupServersStorage::FindServer(const HostID& host) const {
  ReaderScope read(lock_);
  return FindLocked(host);
}

bool BackupServersStorage::ContainsHostID(const HostID& host) const {
  return FindServer(host).Get() != nullptr;
}

// Two passes, so that an address or host name anywhere in the list wins over a display text: if
// server 0 matches by display text and server 1 by host name, server 1 is returned.
SharedPtr<BackupServer> BackupServersStorage::FindServerByAddress(const std::string& address) const {
  if (address.empty()) return {};
  ReaderScope read(lock_);
  for (const SharedPtr<BackupServer>& server : servers_) {
    const HostID host = server->GetHostID();
    if (EqualsIgnoringCase(host.GetIPAddressText(), address) ||
        EqualsIgnoringCase(host.GetHostName(), address)) {
      return server;
    }
  }
  for (const SharedPtr<BackupServer>& server : servers_) {
    if (server->GetHostID().GetValueText() == address) return server;
  }
  return {};
}

// The search starts behind the index and does not go round to the beginning. Index -1 therefore
// searches the whole list; anything lower gives an empty pointer.
SharedPtr<BackupServer> BackupServersStorage::FindNextConnected(int index) const {
  ReaderScope read(lock_);
  // 64-bit: index + 1 of the largest int does not wrap.
  for (int64_t next = int64_t{index} + 1; next >= 0 && next < static_cast<int64_t>(servers_.size());
       ++next) {
    const SharedPtr<BackupServer>& server = servers_[static_cast<std::size_t>(next)];
    if (server->GetState() == BackupServer::kStateConnected) return server;
  }
  return {};
}

// Asks for the identity, not the object: a second object with the same host id counts as
// contained.
bool BackupServersStorage::ContainsServer(const SharedPtr<BackupServer>& server) const {
  if (server.Get() == nullptr) return false;
  // The identity is copied first, so that no two servers' locks are held at once.
  const HostID host = server->GetHostID();
  return FindServer(host).Get() != nullptr;
}

// The check and the append share one writer lock, so two threads adding the same identity cannot
// both succeed.
bool BackupServersStorage::AddServer(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr) return false;
  const HostID host = server->GetHostID();
  WriterScope write(lock_);
  if (FindLocked(host).Get() != nullptr) return false;
  servers_.push_back(server);
  return true;
}

// Stops at the first match, which is enough because AddServer and ReadXml let each identity in
// once. The erase invalidates the iterator, so the loop must not go on after it.
bool BackupServersStorage::RemoveServer(const HostID& host) {
  WriterScope write(lock_);
  for (auto it = servers_.begin(); it != servers_.end(); ++it) {
    if ((*it)->IsHostID(host)) {
      servers_.erase(it);
      return true;
    }
  }
  return false;
}

// The output argument is set on both paths, so a caller's earlier server does not survive a search
// that finds nothing.
SharedPtr<VirtualHostInfo> BackupServersStorage::FindVirtualMachine(
    const std::string& name, SharedPtr<BackupServer>& server) const {
  ReaderScope read(lock_);
  for (const SharedPtr<BackupServer>& candidate : servers_) {
    if (SharedPtr<VirtualHostInfo> machine = candidate->FindVirtualMachine(name); machine.Get()) {
      server = candidate;
      return machine;
    }
  }
  server = SharedPtr<BackupServer>();
  return {};
}

void BackupServersStorage::WriteXml(const xml::XmlElement& element) const {
  ReaderScope read(lock_);
  for (const SharedPtr<BackupServer>& server : servers_) {
    if (server.Get() != nullptr) server->Save(element);
  }
}

// The elements are read into new servers before the writer lock is taken, so other threads can use
// the list meanwhile.
void BackupServersStorage::ReadXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return;
  std::vector<SharedPtr<BackupServer>> loaded;
  const xml::XmlNodeList children = element.GetChildren(BackupServer::kElementName);
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    SharedPtr<BackupServer> server(new BackupServer());
    // The result of Load is not needed: a failed Load has set no host id, and the next line keeps
    // only servers that have one.
    server->Load(child);
    if (server->HasHostID()) loaded.push_back(server);
  }
  // As AddServer one by one, but a file of many servers is not compared pair by pair: equal
  // identities have equal connection keys, so only servers of one key are compared.
  WriterScope write(lock_);
  // A multimap, because different identities can share one key; IsEqual decides among them.
  // Accepted servers are entered as well, so of two equal servers in the file the first is kept
  // and the second found as known.
  std::unordered_multimap<std::string, HostID> listed;
  for (const SharedPtr<BackupServer>& server : servers_) {
    HostID host = server->GetHostID();
    listed.emplace(host.GetKey(), std::move(host));
  }
  for (const SharedPtr<BackupServer>& server : loaded) {
    HostID host = server->GetHostID();
    std::string key = host.GetKey();
    const auto [first, last] = listed.equal_range(key);
    bool known = false;
    for (auto it = first; it != last && !known; ++it) known = it->second.IsEqual(host);
    if (known) continue;
    servers_.push_back(server);
    // This insertion can rehash the map and invalidate first and last, so it comes after their
    // last use.
    listed.emplace(std::move(key), std::move(host));
  }
}

// The reader lock is enough here and in DisconnectAll, since the servers change but the vector
// does not.
void BackupServersStorage::RefreshProductInfo() const {
  ReaderScope read(lock_);
  for (const SharedPtr<BackupServer>& server : servers_) server->RefreshProductInfo();
}

void BackupServersStorage::DisconnectAll() const {
  ReaderScope read(lock_);
  for (const SharedPtr<BackupServer>& server : servers_) server->SetState(BackupServer::kStateNotConnected);
}

// Takes no lock, so that AddServer can call it inside its writer scope; the caller must hold lock_
// in either mode.
SharedPtr<BackupServer> BackupServersStorage::FindLocked(const HostID& host) const {
  for (const SharedPtr<BackupServer>& server : servers_) {
    if (server->IsHostID(host)) return server;
  }
  return {};
}

// The reference stays valid until ReleaseBackupServersStorage, so it must not be kept beyond that
// call.
BackupServersStorage& GetBackupServersStorage() {
  std::lock_guard<std::mutex> hold(instanceLock);
  if (instance == nullptr) instance = std::make_unique<BackupServersStorage>();
  return *instance;
}

// The instance is moved out under the mutex, but disconnected and destroyed after the mutex is
// free. std::mutex is not recursive: anything in that work that asked for the list again would
// otherwise block for good.
void ReleaseBackupServersStorage() {
  std::unique_ptr<BackupServersStorage> released;
  {
    std::lock_guard<std::mutex> hold(instanceLock);
    released = std::move(instance);
  }
  if (released != nullptr) released->DisconnectAll();
}
