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
  const std::vector<uint8_t> request =
      backup_requests::ConnectRequest(backup_requests::WithoutBlanks(AddressText(server->GetHostID())));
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

EQuarlenResponse BackupFacade::GetStoragePoolsInfo(const SharedPtr<BackupServer>& server,
                                                   bool privateResponse,
                                                   const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (index >= server->GetStoragePoolCount()) return std::nullopt;
        const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(index);
        if (pool.Get() == nullptr || !pool->IsOnline()) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_STORAGE_GET_INFO, pool,
                     ServerAddressing(*server, pool->GetClientID()));
      },
      ItemTimeout::kEndsTheMethod, ItemAnswer::kChecked);
}

EQuarlenResponse BackupFacade::GetArchives(const SharedPtr<BackupServer>& server,
                                           bool privateResponse,
                                           const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (index >= server->GetStoragePoolCount()) return std::nullopt;
        const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(index);
        if (pool.Get() == nullptr || !pool->IsActive()) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_STORAGE_GET_ARCHIVES, pool,
                     ServerAddressing(*server, pool->GetClientID()));
      },
      ItemTimeout::kEndsTheMethod, ItemAnswer::kChecked);
}

EQuarlenResponse BackupFacade::GetAgentsServers(const SharedPtr<BackupServer>& server,
                                                bool privateResponse,
                                                const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (index >= server->GetAgentCount()) return std::nullopt;
        const SharedPtr<AgentInfo> agent = server->GetAgent(index);
        if (agent.Get() == nullptr || !agent->IsOnline()) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_CLIENT_GET_SERVERS, agent,
                     ServerAddressing(*server, agent->GetClientID()));
      },
      ItemTimeout::kEndsTheMethod, ItemAnswer::kChecked);
}

EQuarlenResponse BackupFacade::GetHypervisorsInfo(const SharedPtr<BackupServer>& server,
                                                  bool privateResponse,
                                                  const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (hypervisors.Get() == nullptr || index >= static_cast<int>(hypervisors->size())) {
          return std::nullopt;
        }
        const SharedPtr<Hypervisor>& hypervisor = (*hypervisors)[index];
        if (hypervisor.Get() == nullptr) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_CLIENT_GET_INFO, hypervisor,
                     ServerAddressing(*server, hypervisor->GetAgentID()));
      },
      ItemTimeout::kGoesOnToTheCheck, ItemAnswer::kChecked);
}

EQuarlenResponse BackupFacade::GetHyperVVirtualMachines(const SharedPtr<BackupServer>& server,
                                                        bool privateResponse, bool extended,
                                                        const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<HypervisorList> hypervisors = server->GetHypervisors();
  // One record serves every item: the transport has taken it when each send returns.
  const backup_requests::HostQueryRequest query = backup_requests::HostQueryRequest::HyperV(extended);
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (hypervisors.Get() == nullptr || index >= static_cast<int>(hypervisors->size())) {
          return std::nullopt;
        }
        const SharedPtr<Hypervisor>& hypervisor = (*hypervisors)[index];
        if (hypervisor.Get() == nullptr) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_CLIENT_GET_VIRTUAL_MACHINES, hypervisor,
                     ServerAddressing(*server, hypervisor->GetAgentID()), query.View());
      },
      ItemTimeout::kGoesOnToTheCheck, ItemAnswer::kChecked);
}

EQuarlenResponse BackupFacade::EnumerateESXServersOnAgents(
    const SharedPtr<BackupServer>& server, bool privateResponse,
    const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return RunPerItem(
      response, privateResponse,
      [&](int index, const SharedPtr<QuarlenResponse>* shared)
          -> std::optional<SharedPtr<QuarlenCommand>> {
        if (index >= server->GetAgentCount()) return std::nullopt;
        const SharedPtr<AgentInfo> agent = server->GetAgent(index);
        if (agent.Get() == nullptr) return SharedPtr<QuarlenCommand>();
        return Build(shared, OSQ_CLIENT_ESXI_ENUMERATE, agent,
                     ServerAddressing(*server, agent->GetClientID()));
      },
      ItemTimeout::kEndsTheMethod, ItemAnswer::kUnchecked);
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
