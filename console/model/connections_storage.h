#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "console/model/connection.h"
#include "console/model/saved_connections.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

namespace xml {
class XmlElement;
}

// The default login that a new connection takes when its authentication asks for it: the
// connections options of the configuration file, installed by the configuration manager.
class IDefaultLoginSource {
 public:
  virtual ~IDefaultLoginSource() = default;
  virtual const std::string& GetDefaultLoginName() const = 0;
  virtual const std::string& GetDefaultPassword() const = 0;
};

// Installs the process's default login source (null: none, so a default login is empty); it must
// outlive its installation. RemoveDefaultLoginSource takes `source` away when it is the one
// installed.
void SetDefaultLoginSource(const IDefaultLoginSource* source);
void RemoveDefaultLoginSource(const IDefaultLoginSource* source);

// Told when the store records a connection's new state (the controller announces the server as
// connected or disconnected). Called on the thread that set the state, without the store's lock.
class IConnectionStateListener {
 public:
  virtual ~IConnectionStateListener() = default;
  virtual void OnConnectionStateChanged(const SharedPtr<Connection>& connection) = 0;
};

// The console's one registry of the storage servers it knows: persistent connections (kept in
// the configuration file's "connections" section) and temporary ones (for this run only). A
// lookup by HostID finds a temporary connection before a persistent one; within one list no two
// connections have equal HostIDs. Lists keep insertion order.
//
// Thread safety: the store's own mutex (ConnectionsStorageLock) guards every list operation, so
// scheduler tasks and the controller's workers may look connections up while the user-interface
// thread adds and removes them. It also guards the slots of each connection's target, device and
// permission lists, which are replaced whole under it (see Connection).
class ConnectionsStorage : public SavedConnections {
 public:
  ConnectionsStorage();
  ~ConnectionsStorage() override;
  ConnectionsStorage(const ConnectionsStorage&) = delete;
  ConnectionsStorage& operator=(const ConnectionsStorage&) = delete;

  // Number of persistent connections, and the one at `index` (empty outside the list).
  int GetCount() const override;
  SharedPtr<Connection> GetConnectionAt(int index) const;
  // SavedConnections, by index of the persistent list (an empty HostID, false outside it).
  HostID GetHostID(int index) const override;
  bool HasApplianceModel(int index) const override;

  // The first connection with an equal HostID, temporary ones first; empty when none.
  SharedPtr<Connection> FindConnection(const HostID& host) const;
  bool GetConnection(const HostID& host, SharedPtr<Connection>& connection) const;
  bool IsConnectionExist(const HostID& host) const;
  bool IsTemporaryConnectionExist(const HostID& host) const;

  // Adds a connection to the list of its kind: false for an empty one, for a persistent one
  // whose server either list holds, and for a temporary one whose server the temporary list
  // holds.
  bool Add(const SharedPtr<Connection>& connection);
  // Creates and adds a connection as Add would; with the authentication's default-login flag
  // the connection takes the default login of the installed source.
  bool AddConnection(const HostID& host, const SharedPtr<ServerAuthentication>& authentication,
                     const std::string& loginName,
                     const SharedPtr<LumivaneProductDescriptor>& product, bool persistent);
  // Removes at most one connection, the temporary one first; always true.
  bool RemoveConnection(const HostID& host);
  // Stores the state; for 0 (connected) the non-empty login name and password are saved. Then
  // tells the listener. Nothing for a server the store does not hold.
  void SetConnectionState(const HostID& host, int state, const std::string& loginName,
                          const std::string& password);

  // Reads a persistent connection from each valid "connection" child (those without a server
  // and repeated servers are dropped) and writes the persistent ones into `section`.
  void Load(const xml::XmlElement& section);
  void Save(const xml::XmlElement& section) const;
  // Matches every persistent connection against the product catalogue again.
  void RefreshProductInfo();

  // The listener of state changes (null: none); it must outlive its installation.
  void SetStateListener(IConnectionStateListener* listener);

 private:
  using List = std::vector<SharedPtr<Connection>>;
  static SharedPtr<Connection> FindIn(const List& list, const HostID& host);
  bool AddLocked(const SharedPtr<Connection>& connection);
  List Persistent() const;

  std::recursive_mutex& mutex_;
  List persistent_;
  List temporary_;
  IConnectionStateListener* stateListener_ = nullptr;
};

// The store's lock, made on first use and never destroyed.
std::recursive_mutex& ConnectionsStorageLock();

// The one store, made on first use; DestroyConnectionsStorage deletes it (at exit, after the
// configuration was saved and the groups manager deleted).
ConnectionsStorage& GetConnectionsStorage();
void DestroyConnectionsStorage();
