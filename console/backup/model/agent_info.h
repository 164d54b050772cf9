#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/backup/client/client_entries.h"
#include "console/backup/client/wire_bytes.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "foundation/delegates/callback_base_delegate.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/recursive_reader_lock.h"
#include "foundation/values/host_id/host_id.h"

// One backup agent of a backup server: the client entry the server reported for it, the
// Hyper-V server and the ESX servers it manages, and its jobs. Made by its backup server from
// the client list and owned by it.
//
// The answers to commands addressed to the agent arrive at Notify on the transport's delivery
// thread, which holds the writer lock while it replaces the agent's lists (an ESX host's name is
// resolved later by its ESXServer, so a slow resolver holds up no delivery); getters take the reader lock
// from any thread and hand out copies of the lists, or SharedPtrs that share single objects.
// The agent never calls its backup server. Lock order: the agent, then its ESX servers.
class AgentInfo : public BACKUP_SERVER_CLIENT_INFO, public ICallbackNotify {
 public:
  using ESXServerMap = std::map<std::string, SharedPtr<ESXServer>>;

  // Copies the entry and the identity of the agent's backup server.
  AgentInfo(const BACKUP_SERVER_CLIENT_INFO& entry, const HostID& backupServer);
  AgentInfo(const AgentInfo&) = delete;
  AgentInfo& operator=(const AgentInfo&) = delete;
  ~AgentInfo() override = default;

  // OSQ_CLIENT_STAT (the job list), OSQ_CLIENT_GET_SERVERS_RESULT (the agent's servers),
  // OSQ_CLIENT_ESXI_ENUMERATE_RESULT and OSQ_STATUS_MSG; other codes change nothing. A server
  // list shorter than its count announces is logged and dropped, leaving the model and the
  // command as they were.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override;
  // Does nothing.
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>& command) override;

  // GetClientID and IsOnline come with the entry; they never change and take no lock.

  SharedPtr<Hypervisor> GetHypervisor() const;
  // Appends the agent's jobs in order to `jobs`; nothing for an empty pointer.
  void AppendJobs(const SharedPtr<JobList>& jobs) const;
  // A new list of the agent's ESX servers in name order.
  SharedPtr<ESXServerList> GetESXServers() const;

 private:
  void OnJobs(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);
  void OnServers(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command);

  mutable RecursiveReaderLock lock_;
  SharedPtr<Hypervisor> hypervisor_;
  SharedPtr<ESXServerMap> esxServers_;
  SharedPtr<JobList> jobs_;
  const HostID hostId_;
};

using AgentList = std::vector<SharedPtr<AgentInfo>>;
