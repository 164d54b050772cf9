// The access rules that admit a target's mirror partners ("<alias> partner connection").
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"

void ConsoleFrontController::RemovePartnerConnectionRule(const SharedPtr<Connection>& connection,
                                                         const SharedPtr<Target>& target) {
  // Without a target there is no partner rule to name; a rule with an empty name is not one.
  if (connection.Get() == nullptr || target.Get() == nullptr) return;
  const std::string ruleName = target->GetAlias() + " partner connection";
  // The rules as they are now: the refreshes after each removal replace the connection's list.
  std::vector<SharedPtr<ACLRule>> matching;
  const SharedPtr<ACLRules> rules = connection->GetACLRules();
  for (int i = 0; i < rules->GetCount(); ++i) {
    const SharedPtr<ACLRule> rule = rules->GetRule(i);
    if (EqualsIgnoringCase(rule->GetName(), ruleName)) matching.push_back(rule);
  }
  const HostID server = connection->GetHostID();
  for (const SharedPtr<ACLRule>& rule : matching) {
    RemoveACLRule(server, rule);
    RefreshACL(server);
    UpdateHostInTree(server);
  }
}
