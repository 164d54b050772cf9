// The facade's ESX host commands: connect with a typed login, register with the stored login,
// and enumerate one host or every host of the server's agents.
#include "console/backup/client/facade/backup_facade.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/esx_request_records.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_server.h"
#include "console/services/localization/localization_manager.h"

using namespace backup_blocking;

namespace {

// The client id of the server's first online agent, in index order; 0 when there is none.
uint32_t FirstOnlineAgent(const BackupServer& server) {
  for (int i = 0; i < server.GetAgentCount(); ++i) {
    const SharedPtr<AgentInfo> agent = server.GetAgent(i);
    if (agent.Get() != nullptr && agent->IsOnline()) return agent->GetClientID();
  }
  return 0;
}

// Nothing was sent because no agent can carry the command.
EQuarlenResponse NoAgent(const SharedPtr<QuarlenResponse>& response) {
  response->SetOutcome(QuarlenResponse::kResultFailed,
                       GetLocalizationManager().GetText("IDS_ERR_MSG_ADD_ESX_SERVER_FAILED"));
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
}

constexpr char kEsxTexts[] = "ESX server's address, login or password";

}  // namespace

EQuarlenResponse BackupFacade::ConnectESXServer(const SharedPtr<BackupServer>& server,
                                                const SharedPtr<ESXServer>& esx,
                                                const std::string& login,
                                                const std::string& password,
                                                const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || esx.Get() == nullptr) return Refuse(response, kNoServer);
  const std::optional<backup_requests::EsxConnectRequest> request =
      backup_requests::EsxConnectRequest::Make(esx->GetIPAddress(), login, password);
  if (!request) return Refuse(response, backup_requests::TooLongMessage(kEsxTexts, 31));
  const uint32_t agent = FirstOnlineAgent(*server);
  if (agent == 0) return NoAgent(response);
  const SharedPtr<QuarlenCommand> command = Build(
      &response, OSQ_CLIENT_ESXI_CONNECT, esx, ServerAddressing(*server, agent), request->View());
  const Outcome outcome = SendAndWait(
      command,
      TimeoutLine{TimeoutLine::Form::kText, "Timeout command = OSTWAIN_COMMANDS_CONSOLE_ESXI_CONNECT"});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  if (!response->IsSucceeded()) {
    return Finish(response, QuarlenResponse::kStatusNotSucceeded, kQuarlenResponseFailed);
  }
  response->SetResult(QuarlenResponse::kResultSuccess);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::RegisterESXServer(const SharedPtr<BackupServer>& server,
                                                 const SharedPtr<ESXServer>& esx,
                                                 const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || esx.Get() == nullptr) return Refuse(response, kNoServer);
  // Without any agent the stored login is not even read.
  if (server->GetAgentCount() < 1) return NoAgent(response);
  const std::optional<backup_requests::EsxRegisterRequest> request =
      backup_requests::EsxRegisterRequest::Make(esx->GetIPAddress(), esx->GetLogin(),
                                                esx->GetPassword());
  if (!request) return Refuse(response, backup_requests::TooLongMessage(kEsxTexts, 63));
  const uint32_t agent = FirstOnlineAgent(*server);
  if (agent == 0) return NoAgent(response);
  const SharedPtr<QuarlenCommand> command = Build(
      &response, OSQ_CLIENT_REGISTER_ESXI, esx, ServerAddressing(*server, agent), request->View());
  const Outcome outcome = SendAndWait(
      command, TimeoutLine{TimeoutLine::Form::kText, "Timeout command = OSQ_CLIENT_REGISTER_ESXI"});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  if (!response->IsSucceeded()) {
    return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
  }
  response->SetResult(QuarlenResponse::kResultSuccess);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::EnumerateESXServer(const SharedPtr<BackupServer>& server,
                                                  const SharedPtr<ESXServer>& esx, bool noWait,
                                                  bool notifyOnRemoval,
                                                  const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || esx.Get() == nullptr) return Refuse(response, kNoServer);
  const std::optional<backup_requests::EsxEnumerateRequest> request =
      backup_requests::EsxEnumerateRequest::Make(esx->GetIPAddress(), esx->GetLogin(),
                                                 esx->GetPassword());
  if (!request) return Refuse(response, backup_requests::TooLongMessage(kEsxTexts, 15));
  // With noWait the answer never touches the caller's response.
  const SharedPtr<QuarlenCommand> command =
      Build(noWait ? nullptr : &response, OSQ_CLIENT_ESXI_ENUMERATE, esx,
            ServerAddressing(*server, esx->GetAgentID()), request->View());
  command->SetNotifyOnRemoval(notifyOnRemoval);
  if (noWait) {
    if (SendQuarlenCommand(command) != 0) return FailWith(response, Outcome::kNotSent);
    response->SetResult(QuarlenResponse::kResultSuccess);
    return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
  }
  const Outcome outcome = SendAndWait(
      command, TimeoutLine{TimeoutLine::Form::kText,
                           "Timeout command = OSTWAIN_COMMANDS_CONSOLE_ESXI_ENUMERATE"});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  if (!command->GetErrorText().empty()) return kQuarlenResponseFailed;
  // An answer that reports a failure is no success, whatever it carried.
  if (!response->IsSucceeded()) {
    return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::EnumerateESXServers(const SharedPtr<BackupServer>& server,
                                                   bool noWait, bool notifyOnLast,
                                                   const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<ESXServerList> servers = server->GetESXServers();
  for (std::size_t i = 0; i < servers->size(); ++i) {
    const SharedPtr<ESXServer>& esx = (*servers)[i];
    if (esx.Get() == nullptr || esx->IsConnected()) continue;
    esx->ResetConnectStatus();
    const bool last = i + 1 == servers->size();
    const EQuarlenResponse result =
        EnumerateESXServer(server, esx, noWait, last && notifyOnLast, response);
    if (esx->GetConnectStatus() != 0) esx->SetState(ESXServer::kStateNotConnected);
    if (result != kQuarlenResponseOk && response->GetStatus() == QuarlenResponse::kStatusNotSent) {
      return kQuarlenResponseFailed;
    }
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}
