/*
 * Turns an agent's answers into the lists the console reads. Notify picks a handler by code under
 * the writer lock; the handler builds its new objects aside, puts them in place of the old ones
 * and only then completes the command, so the model is already current when the command ends. The
 * getters read the same members under the reader lock.
 */
#include "console/backup/model/agent_info.h"

#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/backup/model/counted_records.h"
#include "console/services/log_manager.h"
#include "foundation/sync/recursive_reader_scopes.h"

// Both containers start empty rather than null, because AppendJobs and GetESXServers dereference
// them without a check, even before the first answer.
AgentInfo::AgentInfo(const BACKUP_SERVER_CLIENT_INFO& entry, const HostID& backupServer)
    : BACKUP_SERVER_CLIENT_INFO(entry),
      esxServers_(new ESXServerMap()),
      jobs_(new JobList()),
      hostId_(backupServer) {}

void AgentInfo::Notify(uint32_t code, uint32_t, uint32_t, const void* buffer, uint32_t size,
                       const SharedPtr<QuarlenCommand>& command) {
  GetLogManager().LogInfo("AgentInfo::Notify(id=%u);  actionCode=%s(0x%x), context=%u buffSize=%u",
                          GetClientID(), GetCommandName(code), code,
                          command.Get() != nullptr ? command->GetContext() : 0u, size);
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  // Covers the whole switch: OnServers and OnJobs take no lock themselves and rely on this one.
  WriterScope write(lock_);
  switch (code) {
    case OSQ_CLIENT_GET_SERVERS_RESULT:
      OnServers(payload, command);
      break;
    case OSQ_CLIENT_STAT:
      OnJobs(payload, command);
      break;
    // The payload isn't read here; the answer only ends the command.
    case OSQ_CLIENT_ESXI_ENUMERATE_RESULT:
      CompleteCommand(command, QuarlenResponse::kResultSuccess);
      break;
    case OSQ_STATUS_MSG:
      // Stopping a job has no result code of its own in this switch, so a status message ends that
      // command either way. For other commands it ends only a failed one.
      StatusMessageHandling(payload, command,
                            command.Get() != nullptr && command->GetCode() == OSQ_CLIENT_STOP_JOB
                                ? StatusCompletion::kSuccessOrFailure
                                : StatusCompletion::kFailureOnly);
      break;
    default:
      break;
  }
}

void AgentInfo::OnConnection(uint32_t, const SharedPtr<QuarlenCommand>&) {}

void AgentInfo::OnJobs(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  // The division rounds down: a payload of two and a half records gives 2 jobs and the tail is
  // ignored. An empty payload gives 0, and the agent then has no jobs.
  const std::size_t count = payload.size() / tagPAIREDPERFINFO::kSize;
  GetLogManager().LogInfo("AgentInfo id=%u received %d jobs", GetClientID(),
                          static_cast<int>(count));
  SharedPtr<JobList> jobs(new JobList());
  jobs->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    tagPAIREDPERFINFO record;
    record.Assign(payload.subspan(i * tagPAIREDPERFINFO::kSize));
    SharedPtr<JobInfo> job(new JobInfo(record, *this));
    GetLogManager().LogInfo("Job id=%u machine=%s percent=%d", job->GetID(),
                            job->GetMachineName().c_str(), job->GetPercent());
    jobs->push_back(job);
  }
  jobs_ = jobs;
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

void AgentInfo::OnServers(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command) {
  const std::optional<std::vector<BackupServerListEntry>> entries =
      backup_lists::ReadCountedRecords<BackupServerListEntry>(payload, "Server list");
  if (!entries) return;
  // Starts empty, so an answer without a Hyper-V entry clears the one held before; of several such
  // entries the last stays.
  SharedPtr<Hypervisor> hypervisor;
  SharedPtr<ESXServerMap> esxServers(new ESXServerMap());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const BackupServerListEntry& entry = (*entries)[i];
    if (entry.GetServerType() == BackupServerListEntry::kTypeHyperV) {
      hypervisor.Reset(new Hypervisor(entry, *this));
      GetLogManager().LogInfo("Received hyperV server %s", hypervisor->GetHost().c_str());
    } else if (entry.GetServerType() == BackupServerListEntry::kTypeEsx) {
      SharedPtr<ESXServer> esx(new ESXServer(entry, *this));
      // The map is keyed by the server's name: a later entry of the same name replaces the earlier
      // one.
      esx->SetBackupServerHostID(hostId_);
      (*esxServers)[esx->GetName()] = esx;
      GetLogManager().LogInfo("Received esx server %s", entry.GetHost().c_str());
    }
  }
  hypervisor_ = hypervisor;
  esxServers_ = esxServers;
  CompleteCommand(command, QuarlenResponse::kResultSuccess);
}

SharedPtr<Hypervisor> AgentInfo::GetHypervisor() const {
  ReaderScope read(lock_);
  return hypervisor_;
}

void AgentInfo::AppendJobs(const SharedPtr<JobList>& jobs) const {
  if (jobs.Get() == nullptr) return;
  ReaderScope read(lock_);
  // Adds without clearing, so one list can gather several agents' jobs. The JobInfo objects are
  // shared, and lock_ doesn't guard the caller's list.
  jobs->insert(jobs->end(), jobs_->begin(), jobs_->end());
}

SharedPtr<ESXServerList> AgentInfo::GetESXServers() const {
  ReaderScope read(lock_);
  SharedPtr<ESXServerList> servers(new ESXServerList());
  for (const auto& [name, server] : *esxServers_) {
    if (server.Get() != nullptr) servers->push_back(server);
  }
  return servers;
}
