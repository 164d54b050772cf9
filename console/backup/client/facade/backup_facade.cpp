// The facade's connection, keep-alive and per-item commands.
#include "console/backup/client/facade/backup_facade.h"

#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/per_item.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/storage_pool_info.h"
#include "platform/os/waitable.h"

using namespace backup_blocking;


EQuarlenResponse BackupFacade::Connect(const SharedPtr<BackupServer>& server,
                                       const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  CloseHeldConnection(*server);
  // The server's own port when it has one; a bare address is looked for at the product's port.
  const HostID& host = server->GetHostID();
  std::string address = backup_requests::WithoutBlanks(AddressText(host));
  if (host.GetPort().IsInRange()) address.append(":").append(host.GetPort().GetValueText());
  const std::vector<uint8_t> request = backup_requests::ConnectRequest(address);
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_CONNECT_TO_SERVER, server, Addressing{}, request);
  const Outcome outcome = SendAndWait(
      command, TimeoutLine{TimeoutLine::Form::kText, "Timeout command = OSQ_CONNECT_TO_SERVER"});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  if (!command->GetErrorText().empty()) return kQuarlenResponseFailed;
  if (!response->IsSucceeded() || server->GetConnection() == 0) {
    return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::Ping(const SharedPtr<BackupServer>& server, bool notifyOnRemoval,
                                    const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_TEST_PING, server, ServerAddressing(*server, server->GetTargetID()));
  command->SetNotifyOnRemoval(notifyOnRemoval);
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::UnregisterESXServer(const SharedPtr<BackupServer>& server,
                                                   const SharedPtr<ESXServer>& esxServer,
                                                   const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || esxServer.Get() == nullptr) return Refuse(response, kNoServer);
  const std::optional<backup_requests::EsxNameRequest> request =
      backup_requests::EsxNameRequest::Make(esxServer->GetName());
  if (!request) return Refuse(response, backup_requests::TooLongMessage("ESX server's name", 63));
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_CLIENT_UNREGISTER_ESXI, server,
            ServerAddressing(*server, esxServer->GetAgentID()), request->View());
  const Outcome outcome = SendAndWait(
      command,
      TimeoutLine{TimeoutLine::Form::kText, "Timeout command = OSTWAIN_COMMANDS_CONSOLE_REMOVE_ESXI"});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return AnsweredBySucceeded(response);
}

EQuarlenResponse BackupFacade::GetStoragePools(const SharedPtr<BackupServer>&, bool,
                                               const SharedPtr<QuarlenResponse>& response) {
  response->SetResult(QuarlenResponse::kResultSuccess);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::ConfirmClientsList(const SharedPtr<BackupServer>&, int,
                                                  const SharedPtr<QuarlenResponse>& response) {
  response->SetResult(QuarlenResponse::kResultSuccess);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

namespace {

// The server's pools and agents as they are now, in the server's order.
std::vector<SharedPtr<StoragePoolInfo>> PoolsOf(const BackupServer& server) {
  std::vector<SharedPtr<StoragePoolInfo>> pools;
  for (int i = 0; i < server.GetStoragePoolCount(); ++i) pools.push_back(server.GetStoragePool(i));
  return pools;
}

std::vector<SharedPtr<AgentInfo>> AgentsOf(const BackupServer& server) {
  std::vector<SharedPtr<AgentInfo>> agents;
  for (int i = 0; i < server.GetAgentCount(); ++i) agents.push_back(server.GetAgent(i));
  return agents;
}

std::vector<SharedPtr<Hypervisor>> HypervisorsOf(const BackupServer& server) {
  const SharedPtr<HypervisorList> hypervisors = server.GetHypervisors();
  return hypervisors.Get() != nullptr ? *hypervisors : std::vector<SharedPtr<Hypervisor>>();
}

uint32_t PoolClient(const StoragePoolInfo& pool) { return pool.GetClientID(); }
uint32_t AgentClient(const AgentInfo& agent) { return agent.GetClientID(); }
uint32_t HypervisorAgent(const Hypervisor& hypervisor) { return hypervisor.GetAgentID(); }

}  // namespace

EQuarlenResponse BackupFacade::GetStoragePoolsInfo(const SharedPtr<BackupServer>& server,
                                                   bool privateResponse,
                                                   const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerListItem<StoragePoolInfo>(
      server, PoolsOf(*server), response, privateResponse,
      {OSQ_STORAGE_GET_INFO, &StoragePoolInfo::IsOnline, PoolClient});
}

EQuarlenResponse BackupFacade::GetArchives(const SharedPtr<BackupServer>& server,
                                           bool privateResponse,
                                           const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerListItem<StoragePoolInfo>(
      server, PoolsOf(*server), response, privateResponse,
      {OSQ_STORAGE_GET_ARCHIVES, &StoragePoolInfo::IsActive, PoolClient});
}

EQuarlenResponse BackupFacade::GetAgentsServers(const SharedPtr<BackupServer>& server,
                                                bool privateResponse,
                                                const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerListItem<AgentInfo>(server, AgentsOf(*server), response, privateResponse,
                                   {OSQ_CLIENT_GET_SERVERS, &AgentInfo::IsOnline, AgentClient});
}

EQuarlenResponse BackupFacade::GetHypervisorsInfo(const SharedPtr<BackupServer>& server,
                                                  bool privateResponse,
                                                  const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerListItem<Hypervisor>(
      server, HypervisorsOf(*server), response, privateResponse,
      {OSQ_CLIENT_GET_INFO, {}, HypervisorAgent, ItemTimeout::kGoesOnToTheCheck});
}

EQuarlenResponse BackupFacade::GetHyperVVirtualMachines(const SharedPtr<BackupServer>& server,
                                                        bool privateResponse, bool extended,
                                                        const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  // One record serves every item: the transport has taken it when each send returns.
  const backup_requests::HostQueryRequest query = backup_requests::HostQueryRequest::HyperV(extended);
  return RunPerListItem<Hypervisor>(
      server, HypervisorsOf(*server), response, privateResponse,
      {OSQ_CLIENT_GET_VIRTUAL_MACHINES, {}, HypervisorAgent, ItemTimeout::kGoesOnToTheCheck,
       ItemAnswer::kChecked, query.View()});
}

EQuarlenResponse BackupFacade::EnumerateESXServersOnAgents(
    const SharedPtr<BackupServer>& server, bool privateResponse,
    const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerListItem<AgentInfo>(
      server, AgentsOf(*server), response, privateResponse,
      {OSQ_CLIENT_ESXI_ENUMERATE, {}, AgentClient, ItemTimeout::kEndsTheMethod,
       ItemAnswer::kUnchecked});
}

EQuarlenResponse BackupFacade::GetESXVirtualMachines(const SharedPtr<BackupServer>& server,
                                                     bool privateResponse,
                                                     const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<ESXServerList> esxServers = server->GetESXServers();
  if (esxServers.Get() == nullptr || esxServers->empty()) {
    return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
  }
  // Every address is checked before anything is sent.
  std::vector<backup_requests::HostQueryRequest> queries;
  for (const SharedPtr<ESXServer>& esx : *esxServers) {
    const std::optional<backup_requests::HostQueryRequest> query =
        backup_requests::HostQueryRequest::Esx(esx.Get() != nullptr ? esx->GetIPAddress() : "");
    if (!query) return Refuse(response, backup_requests::TooLongMessage("ESX server's address", 15));
    queries.push_back(*query);
  }
  std::vector<SharedPtr<QuarlenCommand>> sent;
  for (std::size_t i = 0; i < esxServers->size(); ++i) {
    const SharedPtr<ESXServer>& esx = (*esxServers)[i];
    if (esx.Get() == nullptr) continue;
    const SharedPtr<QuarlenCommand> command =
        Build(privateResponse ? nullptr : &response, OSQ_CLIENT_GET_VIRTUAL_MACHINES, esx,
              ServerAddressing(*server, esx->GetAgentID()), queries[i].View());
    if (SendQuarlenCommand(command) != 0) return FailWith(response, Outcome::kNotSent);
    sent.push_back(command);
  }
  // All events together, in groups of what one wait can cover, within one time-out.
  const uint64_t deadline = os::CurrentClock().MonotonicMilliseconds() + CommandTimeout();
  bool timedOut = false;
  for (std::size_t first = 0; first < sent.size() && !timedOut; first += os::kMaxWaitObjects) {
    std::vector<os::Waitable*> events;
    for (std::size_t i = first; i < sent.size() && i < first + os::kMaxWaitObjects; ++i) {
      events.push_back(&sent[i]->GetCompletionEvent());
    }
    const uint64_t now = os::CurrentClock().MonotonicMilliseconds();
    const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
    timedOut = os::WaitForMany(events, os::WaitMode::kAll, left) != os::kWaitObject0;
  }
  for (const SharedPtr<QuarlenCommand>& command : sent) {
    if (command->IsConnectionLost()) return FailWith(response, Outcome::kConnectionLost);
  }
  if (timedOut) response->SetStatus(QuarlenResponse::kStatusTimedOut);
  bool succeeded = response->IsSucceeded();
  if (privateResponse) {
    succeeded = !timedOut;
    for (const SharedPtr<QuarlenCommand>& command : sent) {
      succeeded = succeeded && command->GetResponse()->IsSucceeded();
    }
  }
  return Finish(response, QuarlenResponse::kStatusAnswered,
                succeeded ? kQuarlenResponseOk : kQuarlenResponseFailed);
}
