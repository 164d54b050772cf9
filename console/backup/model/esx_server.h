#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "console/backup/client/client_entries.h"
#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/model/saved_secret.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/persistence.h"

// One ESX host that a backup agent manages: the server-list entry the agent reported, the
// agent's client entry, the host's identity and the identity of the backup server behind the
// agent, the login the console uses for the host, and the host's virtual machines by name.
// Made by its agent from the agent's server list, or empty by the console's add-ESX actions,
// which then set identity and login; saved in the configuration file as "ESXServer".
//
// Shared through SharedPtr. The answers to commands about the host arrive at Notify on the
// transport's delivery thread, which holds the writer lock for the whole handling; the getters
// take the reader lock from any thread and hand out copies. The two entries never change and are
// read without the lock. The password is clear in memory only; it never reaches a log line.
//
// A host reported by its agent is resolved (esx_host_resolver.h) on the first call that needs its
// identity or its machines, never on the delivery thread: the transport holds its callback lock
// for a whole delivery, so a slow name lookup there would hold every backup answer back. The
// lookup runs under none of the model's locks; concurrent first callers wait for one lookup.
class ESXServer : public ISerializable, public ICallbackNotify {
 public:
  static constexpr const char* kElementName = "ESXServer";
  static constexpr int kStateConnected = 0;
  static constexpr int kStateNotConnected = 1;

  // OSQ_CLIENT_ESXI_ENUMERATE_RESULT: status at 4, "machines follow" at 12, the machine count
  // at 280 and the machine records from 540.
  static constexpr std::size_t kEnumerateStatusOffset = 4;
  static constexpr std::size_t kEnumerateHasMachinesOffset = 12;
  static constexpr std::size_t kEnumerateCountOffset = 280;
  static constexpr std::size_t kEnumerateMachinesOffset = 540;

  // The identity is resolved later from the entry's host text.
  ESXServer(const BackupServerListEntry& entry, const BACKUP_SERVER_CLIENT_INFO& agent);
  ESXServer();
  ~ESXServer() override = default;
  ESXServer(const ESXServer&) = delete;
  ESXServer& operator=(const ESXServer&) = delete;

  // Appends "ESXServer" to `parent` with the identity ("HostId", also when empty), "login" and,
  // only while the password is to be saved, "password" sealed; nothing for an empty parent.
  bool Save(const xml::XmlElement& parent) const override;
  // Reads an "ESXServer" element; nothing without its "HostId". A "password" child makes the
  // password saved; an older "0b" text is read with the ESX hosts' pass phrase, and a text that
  // cannot be read gives an empty password that the next save writes back unchanged.
  bool Load(const xml::XmlElement& element) override;

  // OSQ_CLIENT_VHOST_INFO, OSQ_CLIENT_ESXI_CONNECT_RESULT, OSQ_CLIENT_ESXI_ENUMERATE_RESULT and
  // OSQ_STATUS_MSG; other codes change nothing. A payload shorter than what it announces is
  // logged and dropped, leaving the model and the command as they were.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Does nothing.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;

  // The entry's name and connected flag; the owning agent's client id. No lock.
  std::string GetName() const { return entry_.GetName(); }
  bool IsConnected() const { return entry_.IsConnected(); }
  uint32_t GetAgentID() const { return agent_.GetClientID(); }

  HostID GetHostID() const;
  void SetHostID(const HostID& host);
  // The identity's address text ("0.0.0.0" without one) and host name.
  std::string GetIPAddress() const;
  std::string GetHostName() const;
  // Sets the identity's address from a dotted text (anything else clears it).
  void SetIPAddress(const std::string& address);
  HostID GetBackupServerHostID() const;
  void SetBackupServerHostID(const HostID& host);

  std::string GetLogin() const;
  std::string GetPassword() const;
  void SetCredentials(const std::string& login, const std::string& password);
  bool IsPasswordSaved() const;
  void SetPasswordSaved(bool saved);

  int GetState() const;
  // kStateNotConnected also forgets the machines.
  void SetState(int state);
  // The status of the last connect or enumerate answer, 0 for success.
  uint32_t GetConnectStatus() const;
  // Before a new enumeration: no answer yet, so no failure.
  void ResetConnectStatus();

  // A new list of the machines, in name order.
  SharedPtr<VirtualMachineList> GetVirtualMachines() const;
  // The machine stored under exactly that name; empty when none.
  SharedPtr<VirtualHostInfo> FindVirtualMachine(const std::string& name) const;

 private:
  // With the writer lock held: stores `count` machine records from `records` under their names.
  void StoreMachines(backup_wire::Bytes records, std::size_t count);
  void OnEnumerateResult(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  // Resolves the reported host text once, outside the model lock, and gives the identity to the
  // machines stored before it was known.
  void ResolveHost() const;
  // With a lock held: the identity when known, else the reported host text, for log lines.
  std::string HostForLog() const;

  const BackupServerListEntry entry_;
  const BACKUP_SERVER_CLIENT_INFO agent_;
  std::string login_;
  SavedSecret password_;
  bool passwordSaved_ = false;
  mutable std::map<std::string, SharedPtr<VirtualHostInfo>> machines_;
  mutable HostID host_;
  // Set once the identity is known: resolved, set or loaded. Read without the lock first.
  mutable std::atomic<bool> hostKnown_;
  mutable std::mutex resolving_;
  HostID backupServerHost_;
  int state_ = kStateNotConnected;
  mutable RecursiveReaderLock lock_;
  uint32_t connectStatus_ = 0;
};

using ESXServerList = std::vector<SharedPtr<ESXServer>>;
