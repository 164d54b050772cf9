// The server's event rules, added, changed and removed on its main connection.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_email_plugin.h"
#include "console/model/events/rules/server_event_rule_filter.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

// The reply's description when the command was delivered and refused; the exchange's own
// failure leaves it empty as the reply does.
bool RuleCommandSucceeded(int sent, const CLVResponse& response, std::string& error) {
  if (sent == 0 && response.IsOK()) return true;
  error = response.GetDescription();
  return false;
}

// Adds the rule; a changed e-mail rule that logs on with the password the server keeps (which
// the console never sees) names the rule it replaces, `replaced`, to take it from.
bool AddRule(const HostID& server, const ServerEventRuleFilter& filter, const ServerEventRuleAction& action,
             const std::string& replaced, std::string& error) {
  LVCommandBuilder settings("");
  const SharedPtr<ServerEventRuleActionPlugin> plugin = action.GetPlugin();
  if (plugin.Get() != nullptr) plugin->AddCommandParams(settings);
  const auto* mail = dynamic_cast<const ServerEventRuleActionEMAILPlugin*>(plugin.Get());
  if (mail != nullptr && mail->KeepsListedPassword() && !replaced.empty()) settings.AddParam("passwordFrom", replaced);
  CLVResponse response;
  const int sent = LumivaneFacade::AddEventAction(
      server, &response, action.GetType(), std::to_string(filter.GetMaskSeverity()),
      std::to_string(static_cast<uint32_t>(filter.GetMaskCode())), settings.GetXml());
  return RuleCommandSucceeded(sent, response, error);
}

}  // namespace

bool ConsoleFrontController::AddEventRule(const HostID& server, const ServerEventRuleFilter& filter,
                                          const ServerEventRuleAction& action,
                                          std::string& error) {
  return AddRule(server, filter, action, "", error);
}

bool ConsoleFrontController::ModifyEventRule(const HostID& server, const std::string& oldCookie,
                                             const ServerEventRuleFilter& filter,
                                             const ServerEventRuleAction& action,
                                             std::string& error) {
  if (!AddRule(server, filter, action, oldCookie, error)) return false;
  if (RemoveEventRule(server, oldCookie, error)) return true;
  error = "The changed rule was added, but the rule '" + oldCookie +
          "' it replaces could not be removed" + (error.empty() ? "" : ": " + error);
  return false;
}

bool ConsoleFrontController::RemoveEventRule(const HostID& server, const std::string& cookie,
                                             std::string& error) {
  CLVResponse response;
  const int sent = LumivaneFacade::RemoveEventAction(server, &response, cookie);
  return RuleCommandSucceeded(sent, response, error);
}
