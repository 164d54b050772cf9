#include "console/backup/model/backup_server.h"

#include <stdexcept>

#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/model/events/rules/server_event_rule_filter.h"
#include "console/model/lumivane_product_descriptor.h"
#include "foundation/sync/recursive_reader_scopes.h"

namespace {

// The mail settings' rule: a new filter and an "smtp" action over a storage of its own.
SharedPtr<ServerEventRuleDescriptor> NewMailRule() {
  SharedPtr<ServerEventRuleActionsStorage> storage(new ServerEventRuleActionsStorage());
  return SharedPtr<ServerEventRuleDescriptor>(new ServerEventRuleDescriptor(
      SharedPtr<ServerEventRuleFilter>(new ServerEventRuleFilter()),
      SharedPtr<ServerEventRuleAction>(new ServerEventRuleAction("smtp", storage))));
}

template <class List>
typename List::value_type ElementAt(const List& list, int index) {
  if (index < 0) throw std::invalid_argument("negative index " + std::to_string(index));
  return static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                       : typename List::value_type();
}

}  // namespace

BackupServer::BackupServer(const HostID& host)
    : hostId_(host),
      productDescriptor_(new LumivaneProductDescriptor()),
      events_(new EventNotificationList()),
      eventRuleActions_(new ServerEventRuleActionsStorage()),
      mailRule_(NewMailRule()) {}

BackupServer::BackupServer() : BackupServer(HostID()) {}

BackupServer::~BackupServer() { ClearTrigger(); }

HostID BackupServer::GetHostID() const {
  ReaderScope read(lock_);
  return hostId_;
}

void BackupServer::SetHostID(const HostID& host) {
  WriterScope write(lock_);
  hostId_ = host;
}

bool BackupServer::IsHostID(const HostID& host) const {
  ReaderScope read(lock_);
  return hostId_.IsEqual(host);
}

bool BackupServer::IsSameServer(const SharedPtr<BackupServer>& other) const {
  if (other.Get() == nullptr) return false;
  if (other.Get() == this) return true;
  // The other's identity is copied first: two servers' locks are never held together.
  return IsHostID(other->GetHostID());
}

bool BackupServer::HasHostID() const {
  ReaderScope read(lock_);
  return !hostId_.IsEmpty();
}

bool BackupServer::HasValueText(const std::string& text) const {
  ReaderScope read(lock_);
  return hostId_.GetValueText() == text;
}

uint32_t BackupServer::GetConnection() const {
  ReaderScope read(lock_);
  return connection_;
}

uint32_t BackupServer::GetSessionID() const {
  ReaderScope read(lock_);
  return sessionId_;
}

uint32_t BackupServer::GetTargetID() const {
  ReaderScope read(lock_);
  return targetId_;
}

int BackupServer::GetState() const {
  ReaderScope read(lock_);
  return state_;
}

void BackupServer::SetState(int state) {
  {
    WriterScope write(lock_);
    state_ = state;
    if (state != kStateNotConnected) return;
    storagePools_.clear();
  }
  // Outside the writer lock: a trigger that is firing may be reading this server, and holds the
  // trigger's lock while it does.
  ClearTrigger();
}

std::string BackupServer::GetLastLoginName() const {
  ReaderScope read(lock_);
  return lastLoginName_;
}

std::string BackupServer::GetLastLoginPassword() const {
  ReaderScope read(lock_);
  return lastLoginPassword_.Get();
}

void BackupServer::SetLastLogin(const std::string& name, const std::string& password) {
  WriterScope write(lock_);
  lastLoginName_ = name;
  lastLoginPassword_.Set(password);
}

bool BackupServer::IsPasswordSaved() const {
  ReaderScope read(lock_);
  return passwordSaved_;
}

void BackupServer::SetPasswordSaved(bool saved) {
  WriterScope write(lock_);
  passwordSaved_ = saved;
}

bool BackupServer::IsAutoconnect() const {
  ReaderScope read(lock_);
  return autoconnect_;
}

void BackupServer::SetAutoconnect(bool autoconnect) {
  WriterScope write(lock_);
  autoconnect_ = autoconnect;
}

bool BackupServer::IsShowStoragePoolWarning() const {
  ReaderScope read(lock_);
  return showStoragePoolWarning_;
}

void BackupServer::SetShowStoragePoolWarning(bool show) {
  WriterScope write(lock_);
  showStoragePoolWarning_ = show;
}

SharedPtr<LumivaneProductDescriptor> BackupServer::GetProductDescriptor() const {
  ReaderScope read(lock_);
  return productDescriptor_;
}

void BackupServer::SetProductDescriptor(const SharedPtr<LumivaneProductDescriptor>& descriptor) {
  WriterScope write(lock_);
  productDescriptor_ = descriptor;
  bareProduct_ = false;
}

BackupServerVersionInfo BackupServer::GetVersionInfo() const {
  ReaderScope read(lock_);
  return versionInfo_;
}

SharedPtr<EventNotificationList> BackupServer::GetEvents() const {
  ReaderScope read(lock_);
  return SharedPtr<EventNotificationList>(new EventNotificationList(*events_));
}

void BackupServer::PurgeShownEvents() {
  SharedPtr<EventNotificationList> kept(new EventNotificationList());
  for (const SharedPtr<EventNotification>& event : *events_) {
    if (!event->IsShown()) kept->push_back(event);
  }
  events_ = kept;
}

SharedPtr<ServerEventRuleDescriptor> BackupServer::GetEventRuleDescriptor() const {
  ReaderScope read(lock_);
  return mailRule_;
}

void BackupServer::SetMailNotificationRule(const SharedPtr<MailNotificationRule>& rule) {
  if (rule.Get() == nullptr) return;
  WriterScope write(lock_);
  const SharedPtr<ServerEventRuleAction> action =
      mailRule_.Get() != nullptr ? mailRule_->GetAction() : SharedPtr<ServerEventRuleAction>();
  if (action.Get() == nullptr || action->GetPlugin().Get() == nullptr) return;
  SharedPtr<ServerEventRuleAction> changed(action->Clone());
  const SharedPtr<ServerEventRuleActionPlugin> plugin = changed->GetPlugin();
  plugin->SetPropertyValue("smtpHost", rule->GetSmtpHost());
  plugin->SetPropertyValue("smtpPort", std::to_string(rule->GetSmtpPort()));
  plugin->SetPropertyValue("recepient", rule->GetRecipient());
  plugin->SetPropertyValue("mailFrom", rule->GetMailFrom());
  mailRule_.Reset(new ServerEventRuleDescriptor(mailRule_->GetFilter(), changed));
}

int BackupServer::GetAgentCount() const {
  ReaderScope read(lock_);
  return static_cast<int>(agents_.size());
}

SharedPtr<AgentInfo> BackupServer::GetAgent(int index) const {
  ReaderScope read(lock_);
  return ElementAt(agents_, index);
}

SharedPtr<AgentInfo> BackupServer::FindAgent(uint32_t clientId) const {
  ReaderScope read(lock_);
  for (const SharedPtr<AgentInfo>& agent : agents_) {
    if (agent->GetClientID() == clientId) return agent;
  }
  return {};
}

int BackupServer::GetStoragePoolCount() const {
  ReaderScope read(lock_);
  return static_cast<int>(storagePools_.size());
}

SharedPtr<StoragePoolInfo> BackupServer::GetStoragePool(int index) const {
  ReaderScope read(lock_);
  return ElementAt(storagePools_, index);
}

void BackupServer::ClearClients() {
  WriterScope write(lock_);
  storagePools_.clear();
  agents_.clear();
}

SharedPtr<JobList> BackupServer::GetJobs() const {
  ReaderScope read(lock_);
  SharedPtr<JobList> jobs(new JobList());
  for (const SharedPtr<AgentInfo>& agent : agents_) agent->AppendJobs(jobs);
  return jobs;
}

SharedPtr<HypervisorList> BackupServer::GetHypervisors() const {
  ReaderScope read(lock_);
  SharedPtr<HypervisorList> hypervisors(new HypervisorList());
  for (const SharedPtr<AgentInfo>& agent : agents_) hypervisors->push_back(agent->GetHypervisor());
  return hypervisors;
}

SharedPtr<ESXServerList> BackupServer::GetESXServers() const {
  ReaderScope read(lock_);
  SharedPtr<ESXServerList> servers(new ESXServerList());
  for (const SharedPtr<AgentInfo>& agent : agents_) {
    const SharedPtr<ESXServerList> own = agent->GetESXServers();
    servers->insert(servers->end(), own->begin(), own->end());
  }
  return servers;
}

SharedPtr<Hypervisor> BackupServer::FindHypervisor(const std::string& name) const {
  const SharedPtr<HypervisorList> hypervisors = GetHypervisors();
  for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
    if (hypervisor.Get() != nullptr && hypervisor->IsName(name)) return hypervisor;
  }
  return {};
}

SharedPtr<ESXServer> BackupServer::FindESXServer(const HostID& host) const {
  const SharedPtr<ESXServerList> servers = GetESXServers();
  for (const SharedPtr<ESXServer>& server : *servers) {
    if (server->GetHostID().IsEqual(host)) return server;
  }
  return {};
}

SharedPtr<ESXServer> BackupServer::FindESXServerByName(const std::string& name) const {
  const SharedPtr<ESXServerList> servers = GetESXServers();
  for (const SharedPtr<ESXServer>& server : *servers) {
    if (server->GetName() == name) return server;
  }
  return {};
}

SharedPtr<VirtualHostInfo> BackupServer::FindVirtualMachine(const std::string& name) const {
  if (name.empty()) return {};
  SharedPtr<HypervisorList> hypervisors;
  SharedPtr<ESXServerList> servers;
  {
    // Both lists of one moment; the search runs unlocked, as an ESX host may still be resolving.
    ReaderScope read(lock_);
    hypervisors = GetHypervisors();
    servers = GetESXServers();
  }
  for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
    if (hypervisor.Get() == nullptr) continue;
    const SharedPtr<VirtualMachineList> machines = hypervisor->GetVirtualMachines();
    for (const SharedPtr<VirtualHostInfo>& machine : *machines) {
      if (machine->IsFullName(name)) return machine;
    }
  }
  for (const SharedPtr<ESXServer>& server : *servers) {
    if (SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(name); machine.Get())
      return machine;
  }
  return {};
}

SharedPtr<ArchiveList> BackupServer::GetBaseImages(const std::string& machineKey) const {
  ReaderScope read(lock_);
  SharedPtr<ArchiveList> images(new ArchiveList());
  for (const SharedPtr<StoragePoolInfo>& pool : storagePools_) {
    const SharedPtr<ArchiveList> own = pool->GetMachineArchives(machineKey);
    if (own.Get() != nullptr) images->insert(images->end(), own->begin(), own->end());
  }
  return images;
}

SharedPtr<Archive> BackupServer::FindImage(const std::string& key) const {
  ReaderScope read(lock_);
  for (const SharedPtr<StoragePoolInfo>& pool : storagePools_) {
    const SharedPtr<ArchiveList> bases = pool->GetArchives();
    for (const SharedPtr<Archive>& base : *bases) {
      if (base->IsKey(key)) return base;
      const SharedPtr<ArchiveList> increments = base->GetIncrements();
      if (increments.Get() == nullptr) continue;
      for (const SharedPtr<Archive>& increment : *increments) {
        if (increment->IsKey(key)) return increment;
      }
    }
  }
  return {};
}
