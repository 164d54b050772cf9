/*
 * Keeps the known connections in a persistent and a temporary list, both guarded by one
 * process-wide recursive mutex. Add, AddConnection and Load all end in AddLocked, which decides
 * whether a server may join, and the lookups by host scan the lists through FindIn. Results are
 * shared references, so a connection found here stays alive after another thread removes it from
 * the store. Work over the whole persistent list runs on a copy of it, outside the lock. The
 * default login source and the store pointer have their own mutexes, and AddConnection takes the
 * source's mutex while it holds the store's lock.
 */
#include "console/model/connections_storage.h"

#include <memory>

#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// Guards the creation and deletion of the store object only; the lists inside it are guarded by
// ConnectionsStorageLock.
std::mutex storeMutex;
std::unique_ptr<ConnectionsStorage> store;
// Taken inside the store's lock by AddConnection, so code holding this one must not go on to take
// the store's lock, or two threads could wait for each other.
std::mutex sourceMutex;
const IDefaultLoginSource* defaultLoginSource = nullptr;

}  // namespace

std::recursive_mutex& ConnectionsStorageLock() {
  static auto* lock = new std::recursive_mutex();  // outlives every connection
  return *lock;
}

ConnectionsStorage::ConnectionsStorage() : mutex_(ConnectionsStorageLock()) {
  SetSavedConnections(this);
}

ConnectionsStorage::~ConnectionsStorage() {
  // The check leaves the registration alone when another object has been registered since this
  // store was constructed.
  if (GetSavedConnections() == this) SetSavedConnections(nullptr);
}

// Entries are dereferenced without a null check because Add refuses empty references and
// AddConnection creates its own object.
SharedPtr<Connection> ConnectionsStorage::FindIn(const List& list, const HostID& host) {
  for (const SharedPtr<Connection>& connection : list) {
    if (connection->GetHostID().IsEqual(host)) return connection;
  }
  return {};
}

// Answers a copy of the list, so callers can loop without the lock while other threads add or
// remove. A connection added during such a loop is not visited, and one removed during it is still
// visited.
ConnectionsStorage::List ConnectionsStorage::Persistent() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return persistent_;
}

int ConnectionsStorage::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(persistent_.size());
}

SharedPtr<Connection> ConnectionsStorage::GetConnectionAt(int index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The range is checked under the same lock as the read, since the list may have shrunk after the
  // caller asked GetCount; such a caller gets an empty reference.
  if (index < 0 || index >= static_cast<int>(persistent_.size())) return {};
  return persistent_[index];
}

HostID ConnectionsStorage::GetHostID(int index) const {
  const SharedPtr<Connection> connection = GetConnectionAt(index);
  return connection.Get() != nullptr ? connection->GetHostID() : HostID();
}

bool ConnectionsStorage::HasApplianceModel(int index) const {
  const SharedPtr<Connection> connection = GetConnectionAt(index);
  return connection.Get() != nullptr && connection->GetVSAServer().Get() != nullptr;
}

SharedPtr<Connection> ConnectionsStorage::FindConnection(const HostID& host) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SharedPtr<Connection> found = FindIn(temporary_, host);
  return found.Get() != nullptr ? found : FindIn(persistent_, host);
}

bool ConnectionsStorage::GetConnection(const HostID& host,
                                       SharedPtr<Connection>& connection) const {
  connection = FindConnection(host);
  return connection.Get() != nullptr;
}

bool ConnectionsStorage::IsConnectionExist(const HostID& host) const {
  return FindConnection(host).Get() != nullptr;
}

bool ConnectionsStorage::IsTemporaryConnectionExist(const HostID& host) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return FindIn(temporary_, host).Get() != nullptr;
}

// The caller must hold the lock, so that the search and the insertion are one step. The rule
// depends on order: with server A in the persistent list, a temporary A is still accepted and
// hides it from FindConnection, but with a temporary A present a persistent A is refused.
bool ConnectionsStorage::AddLocked(const SharedPtr<Connection>& connection) {
  const HostID& host = connection->GetHostID();
  if (connection->IsPersistent()) {
    if (FindIn(temporary_, host).Get() != nullptr || FindIn(persistent_, host).Get() != nullptr) {
      return false;
    }
    persistent_.push_back(connection);
  } else {
    if (FindIn(temporary_, host).Get() != nullptr) return false;
    temporary_.push_back(connection);
  }
  return true;
}

bool ConnectionsStorage::Add(const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!AddLocked(connection)) return false;
  }
  // Runs only for an accepted connection, and after this method has given up its hold on the lock.
  connection->PropagateHostID();
  return true;
}

bool ConnectionsStorage::AddConnection(const HostID& host,
                                       const SharedPtr<ServerAuthentication>& authentication,
                                       const std::string& loginName,
                                       const SharedPtr<LumivaneProductDescriptor>& product,
                                       bool persistent) {
  SharedPtr<Connection> connection(
      new Connection(host, authentication, loginName, product, persistent));
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The login is filled in before the connection enters a list, so no other thread can find it
    // there without its login. With no source installed, both name and password become empty.
    if (authentication.Get() != nullptr && authentication->UsesDefaultLogin()) {
      std::lock_guard<std::mutex> sourceLock(sourceMutex);
      const IDefaultLoginSource* source = defaultLoginSource;
      connection->SetLastLogin(source != nullptr ? source->GetDefaultLoginName() : "",
                               source != nullptr ? source->GetDefaultPassword() : "");
    }
    if (!AddLocked(connection)) return false;
  }
  connection->PropagateHostID();
  return true;
}

bool ConnectionsStorage::RemoveConnection(const HostID& host) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Removing a temporary connection uncovers a persistent one of the same server, which
  // FindConnection then answers; a second call would remove that one too.
  for (List* list : {&temporary_, &persistent_}) {
    for (auto at = list->begin(); at != list->end(); ++at) {
      if ((*at)->GetHostID().IsEqual(host)) {
        list->erase(at);
        return true;
      }
    }
  }
  return true;
}

void ConnectionsStorage::SetConnectionState(const HostID& host, int state,
                                            const std::string& loginName,
                                            const std::string& password) {
  const SharedPtr<Connection> connection = FindConnection(host);
  if (connection.Get() == nullptr) return;
  // There is no comparison with the previous state, so the listener is told even when the same
  // state is set again.
  connection->SetState(state);
  // Other states leave the stored login as it was, and an empty name or password does not erase
  // the earlier one.
  if (state == Connection::kConnected) {
    if (!loginName.empty()) connection->SetLastLoginName(loginName);
    if (!password.empty()) connection->SetLastLoginPassword(password);
  }
  IConnectionStateListener* listener = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only the pointer is read under the lock. Calling the listener outside it keeps other
    // threads' lookups from waiting for however long the callback takes.
    listener = stateListener_;
  }
  if (listener != nullptr) listener->OnConnectionStateChanged(connection);
}

void ConnectionsStorage::Load(const xml::XmlElement& section) {
  if (!section.IsValid()) return;
  const xml::XmlNodeList children = section.GetChildren(Connection::kElementName);
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement element = children.GetItem(i);
    if (!element.IsValid()) continue;
    SharedPtr<Connection> connection(new Connection(true));
    connection->Load(element);
    // Loading adds to what the store already holds and does not clear it. The result of Add is
    // ignored on purpose: for a repeated server the first entry stays and the later one is
    // dropped.
    if (connection->HasHostID()) Add(connection);
  }
}

void ConnectionsStorage::Save(const xml::XmlElement& section) const {
  for (const SharedPtr<Connection>& connection : Persistent()) connection->Save(section);
}

void ConnectionsStorage::RefreshProductInfo() {
  for (const SharedPtr<Connection>& connection : Persistent()) {
    connection->GetProductDescriptor()->RebindProduct();
    connection->UpdateApplianceModel();
  }
}

void SetDefaultLoginSource(const IDefaultLoginSource* source) {
  std::lock_guard<std::mutex> lock(sourceMutex);
  defaultLoginSource = source;
}

// The comparison protects a successor: if A was installed and then replaced by B, removing A
// leaves B in place. The mutex also makes this call wait for an AddConnection that is reading the
// source, so the source is no longer in use here once the call returns.
void RemoveDefaultLoginSource(const IDefaultLoginSource* source) {
  std::lock_guard<std::mutex> lock(sourceMutex);
  if (defaultLoginSource == source) defaultLoginSource = nullptr;
}

void ConnectionsStorage::SetStateListener(IConnectionStateListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  stateListener_ = listener;
}

ConnectionsStorage& GetConnectionsStorage() {
  std::lock_guard<std::mutex> lock(storeMutex);
  // After DestroyConnectionsStorage a further call makes a new, empty store, and references to the
  // former one are no longer valid.
  if (!store) store = std::make_unique<ConnectionsStorage>();
  return *store;
}

void DestroyConnectionsStorage() {
  // Declared before the lock so that it is destroyed after the lock is released. The store and its
  // connections are therefore deleted with storeMutex free, and a destructor that reaches
  // GetConnectionsStorage does not block on it.
  std::unique_ptr<ConnectionsStorage> gone;
  std::lock_guard<std::mutex> lock(storeMutex);
  gone = std::move(store);
}
