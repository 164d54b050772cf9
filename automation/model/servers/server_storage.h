// The process-wide table of the storage servers that server objects were made for.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "automation/model/servers/lv_host_id.h"
#include "foundation/memory/shared_ptr.h"

namespace lumivanex {

// One server's entry: how many server objects hold it, how many are connected through it,
// whether its control connection is logged in, and the server information text of that login.
// Server objects of one server share it through SharedPtr. Safe from any thread.
class ServerDescriptor {
 public:
  // One reference, no connection, not connected, no server information.
  explicit ServerDescriptor(const LVHostID& hostID) : hostID_(hostID) {}
  ServerDescriptor(const ServerDescriptor&) = delete;
  ServerDescriptor& operator=(const ServerDescriptor&) = delete;
  virtual ~ServerDescriptor() = default;

  void AddReference() { ++referenceCount_; }
  void ReleaseReference() { --referenceCount_; }
  int GetReferenceCount() const { return referenceCount_; }

  bool IsConnected() const { return connected_; }
  void SetConnected(bool connected) { connected_ = connected; }

  void AddConnection() { ++connectionCount_; }
  void RemoveConnection() { --connectionCount_; }
  int GetConnectionCount() const { return connectionCount_; }
  void ResetConnections() { connectionCount_ = 0; }

  // The identity given when the entry was made.
  const LVHostID& GetHostID() const { return hostID_; }

  // The server information text of the first login, which joining server objects take over.
  std::string GetServerInformation() const;
  void SetServerInformation(const std::string& text);

  // The credentials of the login that server objects of this server share, kept as a digest
  // salted afresh for every login (never the password itself).
  void SetLogin(const std::string& login, const std::string& password);
  // Whether `login` and `password` are those of SetLogin; false after ClearLogin or before any.
  bool IsSameLogin(const std::string& login, const std::string& password) const;
  void ClearLogin();

 private:
  std::atomic<int> referenceCount_{1};
  std::atomic<int> connectionCount_{0};
  std::atomic<bool> connected_{false};
  const LVHostID hostID_;
  using LoginDigest = std::array<std::uint8_t, 20>;
  // The digest of the salt and the credentials; false when the system's digest failed.
  bool DigestLogin(const std::string& login, const std::string& password, LoginDigest* digest) const;

  mutable std::mutex informationLock_;  // the information text and the login below
  std::string serverInformation_;
  bool hasLogin_ = false;
  std::array<std::uint8_t, 16> loginSalt_{};
  LoginDigest loginDigest_{};
};

// The table: one entry per server key (LVHostID::GetKey, compared exactly). Every operation is
// atomic, so server objects of different apartments may add, find and release entries at once.
class ServerStorage {
 public:
  ServerStorage() = default;
  ServerStorage(const ServerStorage&) = delete;
  ServerStorage& operator=(const ServerStorage&) = delete;
  virtual ~ServerStorage() = default;

  // The process-wide table, made empty on first use (on whichever thread comes first).
  static ServerStorage& Instance();
  // Empties the process-wide table at library shutdown; entries still held elsewhere live on
  // until their last holder lets go.
  static void DestroyInstance();

  virtual ServerStorage& Self() { return *this; }

  // The entry of the identity's key with one more reference, or a new entry (one reference)
  // when there is none; an existing entry keeps the identity it was made with.
  SharedPtr<ServerDescriptor> AddServer(const LVHostID& hostID);
  // One reference less on the entry of the identity's key; the entry leaves the table when no
  // reference is left. Nothing happens for a key the table does not hold.
  void ReleaseServer(const LVHostID& hostID);
  // The entry of the identity's key; an empty pointer when there is none.
  SharedPtr<ServerDescriptor> FindServer(const LVHostID& hostID) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, SharedPtr<ServerDescriptor>> servers_;
};

}  // namespace lumivanex
