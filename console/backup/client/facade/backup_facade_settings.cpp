// The facade's commands to the backup server itself: connect and log in, its login, version,
// client list and mail notification rule.
#include <optional>
#include <string>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/mail_notification_rule.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "foundation/text/number_text.h"
#include "console/model/events/rules/server_event_rule_action_plugin.h"

using namespace backup_blocking;

namespace {

// The server's "login" target of the client-info request.
constexpr uint32_t kLoginTarget = 1;
constexpr int32_t kDefaultSmtpPort = 25;

}  // namespace

EQuarlenResponse BackupFacade::ConnectAndLogin(const SharedPtr<BackupServer>& server,
                                               const std::string& login,
                                               const std::string& password,
                                               const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  // The login is checked before anything is sent, so a refused one leaves no connection behind.
  const std::optional<backup_requests::ClientInfoRequest> loginRequest =
      backup_requests::ClientInfoRequest::Make(login, password);
  if (!loginRequest) {
    return Refuse(response, backup_requests::TooLongMessage("login or the password", 127));
  }
  CloseHeldConnection(*server);
  const HostID host = server->GetHostID();
  const std::string address = AddressText(host) + ":" + host.GetPort().GetValueText();
  {
    const std::vector<uint8_t> request = backup_requests::ConnectRequest(address);
    const SharedPtr<QuarlenCommand> connect =
        Build(&response, OSQ_CONNECT_TO_SERVER, server, Addressing{}, request);
    const Outcome outcome = SendAndWait(connect, TimeoutLine{TimeoutLine::Form::kNameOnly});
    if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
    if (!response->IsSucceeded() || !connect->GetErrorText().empty() ||
        server->GetConnection() == 0) {
      return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
    }
  }
  // The server's answer to the login carries the console's session id and the server's target
  // id (OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED): that answer, not a pause, ends the wait.
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_CLIENT_CONNECT_CLIENT_INFO, server,
            ServerAddressing(*server, kLoginTarget), loginRequest->View());
  const Outcome outcome = SendAndWait(command, TimeoutLine{TimeoutLine::Form::kNameOnly});
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  if (!response->IsSucceeded()) {
    return Finish(response, QuarlenResponse::kStatusNotSucceeded, kQuarlenResponseFailed);
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::SetLogin(const SharedPtr<BackupServer>& server,
                                        const std::string& login, const std::string& password,
                                        const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const std::optional<backup_requests::ConsoleLoginRequest> request =
      backup_requests::ConsoleLoginRequest::Make(login, password);
  if (!request) {
    return Refuse(response, backup_requests::TooLongMessage("login or the password", 127));
  }
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_CONSOLE_SET_LOGIN, server,
            ServerAddressing(*server, server->GetTargetID()), request->View());
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::GetVersion(const SharedPtr<BackupServer>& server,
                                          const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_BACKUP_SERVER_GET_VERSION, server,
            ServerAddressing(*server, server->GetTargetID()));
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return AnsweredBySucceeded(response);
}

EQuarlenResponse BackupFacade::GetClients(const SharedPtr<BackupServer>& server, bool,
                                          bool privateResponse,
                                          const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  for (const uint32_t selector : {1u, 2u}) {
    const std::vector<uint8_t> request = backup_requests::ClientsSelector(selector);
    const SharedPtr<QuarlenCommand> command =
        Build(privateResponse ? nullptr : &response, OSQ_BACKUP_SERVER_GET_CLIENTS, server,
              ServerAddressing(*server, server->GetTargetID()), request);
    const Outcome outcome = SendAndWait(command);
    if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
    // A private answer is judged by itself: the caller's response is not the receiver's.
    if (!command->GetResponse()->IsSucceeded()) {
      return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
    }
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

EQuarlenResponse BackupFacade::GetMailNotificationRule(const SharedPtr<BackupServer>& server,
                                                       bool, bool notifyOnRemoval,
                                                       const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE, server,
            ServerAddressing(*server, server->GetTargetID()));
  command->SetNotifyOnRemoval(notifyOnRemoval);
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return AnsweredBySucceeded(response);
}

EQuarlenResponse BackupFacade::SetMailNotificationRule(
    const SharedPtr<BackupServer>& server, const SharedPtr<ServerEventRuleFilter>&,
    const SharedPtr<ServerEventRuleAction>& action, const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const SharedPtr<ServerEventRuleActionPlugin> plugin =
      action.Get() != nullptr ? action->GetPlugin() : SharedPtr<ServerEventRuleActionPlugin>();
  if (plugin.Get() == nullptr) return Refuse(response, "The e-mail action has no settings.");
  // A port that is empty or no number travels as 25.
  const std::optional<MailNotificationRule> rule = MailNotificationRule::Make(
      plugin->GetPropertyValue("smtpHost"), plugin->GetPropertyValue("mailFrom"),
      plugin->GetPropertyValue("recepient"),
      static_cast<uint32_t>(StrToInt(plugin->GetPropertyValue("smtpPort"), kDefaultSmtpPort)));
  if (!rule) {
    return Refuse(response, backup_requests::TooLongMessage("SMTP host, sender or recipient", 259));
  }
  const SharedPtr<QuarlenCommand> command =
      Build(&response, OSQ_BACKUP_SERVER_SET_MAIL_NOTIFICATION_RULE, server,
            ServerAddressing(*server, server->GetTargetID()), rule->View());
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return AnsweredBySucceeded(response);
}
