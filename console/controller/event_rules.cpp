// The server's event rules, added, replaced and removed on its main connection.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/server_events.h"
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

}  // namespace

bool ConsoleFrontController::AddEventRule(const HostID& server, const ServerEventRuleFilter& filter,
                                          const ServerEventRuleAction& action,
                                          std::string& error) {
  LVCommandBuilder settings("");
  action.GetPlugin().WriteSettings(settings);
  CLVResponse response;
  const int sent = LumivaneFacade::AddEventAction(
      server, &response, action.GetType(), std::to_string(filter.GetSeverity()),
      std::to_string(filter.GetPlugins()), settings.GetXml());
  return RuleCommandSucceeded(sent, response, error);
}

bool ConsoleFrontController::ReplaceEventRule(const HostID& server,
                                              const ServerEventRuleFilter& filter,
                                              const ServerEventRuleAction& action,
                                              std::string& error) {
  // The new entry stays when the old one cannot be removed; the caller shows why.
  return AddEventRule(server, filter, action, error) && RemoveEventRule(server, filter, error);
}

bool ConsoleFrontController::RemoveEventRule(const HostID& server,
                                             const ServerEventRuleFilter& filter,
                                             std::string& error) {
  CLVResponse response;
  const int sent = LumivaneFacade::RemoveEventAction(server, &response, filter.GetId());
  return RuleCommandSucceeded(sent, response, error);
}
