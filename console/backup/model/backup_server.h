#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server_version.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/event_notification.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/mail_notification_rule.h"
#include "console/backup/model/notify_updating.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/model/saved_secret.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/persistence.h"

class LumivaneProductDescriptor;
class ServerEventRuleActionsStorage;
class ServerEventRuleDescriptor;

// The console's model of one backup server: its identity, the handle and ids of its transport
// connection, whether the console is connected, the stored login, the server's product and
// version, the clients it reports (agents and storage pools), the events it pushed and its mail
// notification settings, held as an event rule. Saved in the configuration file as
// "storageServer" (BackupServersStorage keeps the list).
//
// Shared through SharedPtr. The server's messages arrive at Notify and OnConnection on the
// transport's delivery thread, which holds the writer lock for the whole handling of one
// message; getters take the reader lock from any thread and hand out copies, or SharedPtrs that
// share the members (lists handed out never change: a message replaces them as a whole).
// Gathering operations read agents, hypervisors, ESX servers and storage pools under the
// server's reader lock; those never call back into the server, so the lock order is always the
// server first. A thread that reads must not call a setter (it would wait for itself).
// The password is clear in memory only and never reaches a log line; a missing stored password
// is an empty one, never the files' "-1" marker.
class BackupServer : public ICallbackNotify, public NotifyUpdating, public ISerializable {
 public:
  static constexpr const char* kElementName = "storageServer";
  static constexpr int kStateConnected = 0;
  static constexpr int kStateNotConnected = 1;
  // Events stay until shown; beyond this many the oldest go first, so that a console that shows
  // none (no main window) does not grow without end.
  static constexpr std::size_t kMaxEvents = 256;
  // WM_APP + 0x12 to the main frame: a new event. WM_APP + 0x11 to the main window: refresh the
  // backup views.
  static constexpr uint32_t kNewEventMessage = 0x8012;
  static constexpr uint32_t kRefreshMessage = 0x8011;

  explicit BackupServer(const HostID& host);
  // With an empty identity, to be loaded from the configuration file.
  BackupServer();
  // Clears the update trigger first.
  ~BackupServer() override;
  BackupServer(const BackupServer&) = delete;
  BackupServer& operator=(const BackupServer&) = delete;

  // The server's messages (backup_server_messages.cpp).
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Stores the new connection and completes the connect command with result 0.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;

  // Appends "storageServer" to `parent`: "HostId" (only with an identity), "LastLoginName",
  // "LastLoginPassword" sealed (only while the password is to be saved), "showSPWarning",
  // "Autoconnect" and the product's "serverID"; nothing for an empty parent.
  bool Save(const xml::XmlElement& parent) const override;
  // Reads a "storageServer" element; nothing without its "HostId". A missing "showSPWarning" or
  // "Autoconnect" reads as false, a missing "serverID" as the bare backup product. A
  // "LastLoginPassword" makes the password saved; an older "0b" text is read with the backup
  // servers' pass phrase, and one that cannot be read gives an empty password that the next
  // save writes back unchanged.
  bool Load(const xml::XmlElement& element) override;

  HostID GetHostID() const;
  void SetHostID(const HostID& host);
  bool IsHostID(const HostID& host) const;
  // False for an empty pointer.
  bool IsSameServer(const SharedPtr<BackupServer>& other) const;
  bool HasHostID() const;
  // The identity's display text equals `text` exactly.
  bool HasValueText(const std::string& text) const;

  uint32_t GetConnection() const;
  uint32_t GetSessionID() const;
  uint32_t GetTargetID() const;
  int GetState() const;
  // kStateNotConnected also empties the storage pools and clears the update trigger; the
  // agents stay until ClearClients.
  void SetState(int state);

  std::string GetLastLoginName() const;
  std::string GetLastLoginPassword() const;
  void SetLastLogin(const std::string& name, const std::string& password);
  bool IsPasswordSaved() const;
  void SetPasswordSaved(bool saved);
  bool IsAutoconnect() const;
  void SetAutoconnect(bool autoconnect);
  bool IsShowStoragePoolWarning() const;
  void SetShowStoragePoolWarning(bool show);

  SharedPtr<LumivaneProductDescriptor> GetProductDescriptor() const;
  void SetProductDescriptor(const SharedPtr<LumivaneProductDescriptor>& descriptor);
  // Binds a product read from the configuration file to the catalogue's entry, which the
  // console loads after the file: the entry the file named, or the bare backup product's for a
  // server saved without one. A descriptor that has its product keeps it.
  void RefreshProductInfo();
  BackupServerVersionInfo GetVersionInfo() const;
  // A new list of the events kept, in arrival order.
  SharedPtr<EventNotificationList> GetEvents() const;
  // Removes the events marked shown. The caller holds the writer lock.
  void PurgeShownEvents();
  // The mail settings as an event rule of the action type "smtp".
  SharedPtr<ServerEventRuleDescriptor> GetEventRuleDescriptor() const;
  // The rule's SMTP host, port, recipient and sender become the "smtp" plug-in's properties.
  // The rule is replaced by a new one carrying them, so that a holder of the old rule never
  // sees it change under it; nothing changes while the rule has no action or plug-in.
  void SetMailNotificationRule(const SharedPtr<MailNotificationRule>& rule);

  // An index past the end gives an empty pointer; a negative one throws std::invalid_argument.
  int GetAgentCount() const;
  SharedPtr<AgentInfo> GetAgent(int index) const;
  // The first agent of that client id; empty when none.
  SharedPtr<AgentInfo> FindAgent(uint32_t clientId) const;
  int GetStoragePoolCount() const;
  SharedPtr<StoragePoolInfo> GetStoragePool(int index) const;
  // Empties the storage pools and the agents.
  void ClearClients();

  // Every agent's jobs, agent after agent.
  SharedPtr<JobList> GetJobs() const;
  // One element per agent, in agent order: its Hyper-V server, or an empty pointer.
  SharedPtr<HypervisorList> GetHypervisors() const;
  // Every agent's ESX servers, agent after agent.
  SharedPtr<ESXServerList> GetESXServers() const;
  // The first Hyper-V server of that name; empty when none.
  SharedPtr<Hypervisor> FindHypervisor(const std::string& name) const;
  // The first ESX server of that identity; empty when none.
  SharedPtr<ESXServer> FindESXServer(const HostID& host) const;
  // The first ESX server whose name equals `name` exactly; empty when none.
  SharedPtr<ESXServer> FindESXServerByName(const std::string& name) const;
  // The first Hyper-V machine whose full name ("name@host") equals `name`, else the first ESX
  // machine stored under exactly that name; empty for an empty name or none.
  SharedPtr<VirtualHostInfo> FindVirtualMachine(const std::string& name) const;
  // Every storage pool's base images of that machine, pool after pool.
  SharedPtr<ArchiveList> GetBaseImages(const std::string& machineKey) const;
  // The first base image, or else increment of it, whose key text equals `key`, pool after
  // pool; empty when none.
  SharedPtr<Archive> FindImage(const std::string& key) const;

 private:
  void OnEvent(backup_wire::Bytes payload);
  void OnClientAccepted(uint32_t value3, uint32_t value2, const SharedPtr<QuarlenCommand>& command);
  void OnEcho(const SharedPtr<QuarlenCommand>& command);
  void OnClients(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnVersion(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnMailRule(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);

  uint32_t connection_ = 0;
  uint32_t sessionId_ = 0;
  uint32_t targetId_ = 0;
  AgentList agents_;
  HostID hostId_;
  int state_ = kStateNotConnected;
  BackupServerVersionInfo versionInfo_;
  SharedPtr<LumivaneProductDescriptor> productDescriptor_;
  // The file named no product: the descriptor is the bare backup product's.
  bool bareProduct_ = false;
  std::string lastLoginName_;
  SavedSecret lastLoginPassword_;
  SharedPtr<EventNotificationList> events_;
  std::vector<SharedPtr<StoragePoolInfo>> storagePools_;
  SharedPtr<ServerEventRuleActionsStorage> eventRuleActions_;
  SharedPtr<ServerEventRuleDescriptor> mailRule_;
  mutable RecursiveReaderLock lock_;
  bool passwordSaved_ = false;
  bool showStoragePoolWarning_ = true;
  bool autoconnect_ = false;
};
