// The changes of a server's access rules. Each change is followed by the rules' refresh from
// the server, so the console shows what the server holds, not what it asked for; a refusal is
// shown with the server's description.
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/acl_rule.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

// A group for each of the rule's lists, an "item" per entry's text; the server derives the
// kinds itself.
template <typename Entry>
void AddGroup(LVCommandBuilder& command, const char* name, const std::vector<SharedPtr<Entry>>& entries) {
  const SharedPtr<LVCommandParametersGroup> group = command.GetGroup(name);
  for (const SharedPtr<Entry>& entry : entries) group->AddItem(entry->GetValue());
}

// "addACLPolicy" for the rule at the end of the list; the channel form leaves the interfaces out.
std::string AddCommand(const ACLRule& rule, bool withInterfaces) {
  LVCommandBuilder command("addACLPolicy");
  command.AddParam("action", ACLActionToText(rule.GetAction()));
  command.AddParam("position", "-1");
  command.AddParam("ruleName", rule.GetName());
  AddGroup(command, "sources", *rule.GetSources());
  AddGroup(command, "destinations", *rule.GetDestinations());
  if (withInterfaces) AddGroup(command, "interfaces", *rule.GetInterfaces());
  return command.GetXml();
}

std::string UpdateCommand(const ACLRule& rule) {
  LVCommandBuilder command("updateACLPolicy");
  command.AddParam("ruleID", rule.GetId());
  command.AddParam("action", ACLActionToText(rule.GetAction()));
  command.AddParam("ruleName", rule.GetName());
  AddGroup(command, "sources", *rule.GetSources());
  AddGroup(command, "destinations", *rule.GetDestinations());
  AddGroup(command, "interfaces", *rule.GetInterfaces());
  return command.GetXml();
}

void ShowRefusal(const CLVResponse& reply, const char* messageKey) {
  ::GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText(messageKey), reply.GetDescription(),
                                         false, nullptr);
}

}  // namespace

bool ConsoleFrontController::AcceptedACLChange(const HostID& server, unsigned channel, int result,
                                               const CLVResponse& reply, const char* messageKey) {
  if (!Delivered(server, result, channel)) return false;
  if (reply.IsOK()) return true;
  ShowRefusal(reply, messageKey);
  return false;
}

bool ConsoleFrontController::AddACLRule(const HostID& server, const ACLRule& rule) {
  if (rule.IsDefault()) return true;
  CLVResponse reply;
  const int result = LumivaneFacade::SendCommandOnChannel(server, &reply, AddCommand(rule, true), 0);
  if (!AcceptedACLChange(server, 0, result, reply, "IDS_MSG_ERR_ACL_RULE_ADDING_ERROR")) return false;
  RefreshACL(server);
  return true;
}

bool ConsoleFrontController::AddACLRuleOnChannel(const HostID& server, const ACLRule& rule, unsigned channel) {
  if (rule.IsDefault()) return true;
  CLVResponse reply;
  const int result = LumivaneFacade::SendCommandOnChannel(server, &reply, AddCommand(rule, false), channel);
  return AcceptedACLChange(server, channel, result, reply, "IDS_MSG_ERR_ACL_RULE_ADDING_ERROR");
}

bool ConsoleFrontController::UpdateACLRule(const HostID& server, const ACLRule& rule) {
  ConsoleAutoExclusiveAccessLock access(this);
  CLVResponse reply;
  const int result = rule.IsDefault()
                         ? LumivaneFacade::SetDefaultACLPolicy(server, &reply, ACLActionToText(rule.GetAction()))
                         : LumivaneFacade::SendCommand(server, &reply, UpdateCommand(rule));
  if (!AcceptedACLChange(server, 0, result, reply, "IDS_MSG_ERR_ACL_RULE_UPDATING_ERROR")) return false;
  RefreshACL(server);
  return true;
}

bool ConsoleFrontController::RemoveACLRule(const HostID& server, const SharedPtr<ACLRule>& rule, unsigned channel) {
  if (rule.Get() == nullptr) return false;
  // The default policy stands in the rules' list but is no rule of the server's: a selection
  // that holds it removes the others, and no removal with an empty rule id is ever sent.
  if (rule->IsDefault()) return true;
  CLVResponse reply;
  const int result = LumivaneFacade::RemoveACLPolicy(server, &reply, rule->GetId(), channel);
  if (!AcceptedACLChange(server, channel, result, reply, "IDS_MSG_ERR_ACL_RULE_REMOVING_ERROR")) return false;
  if (channel == 0) RefreshACL(server);
  return true;
}

bool ConsoleFrontController::ReorderACLRules(const HostID& server, const std::vector<SharedPtr<ACLRule>>& rules) {
  if (rules.size() > 1) {
    // The server's order as the moves leave it. A move takes its rule out and puts it in at its
    // new place, shifting the rules between: a rule that stood at its new place before the
    // moves may stand elsewhere when its turn comes, and is moved then too.
    std::vector<const ACLRule*> order;
    for (const SharedPtr<ACLRule>& rule : rules) {
      if (rule.Get() != nullptr && rule->GetPosition() >= 0) order.push_back(rule.Get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ACLRule* a, const ACLRule* b) { return a->GetPosition() < b->GetPosition(); });
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].Get() == nullptr) continue;
      const auto standing = std::find(order.begin(), order.end(), rules[i].Get());
      const bool placed = standing != order.end() && standing - order.begin() == static_cast<std::ptrdiff_t>(i);
      if (rules[i]->GetPosition() == static_cast<int>(i) && placed) continue;
      if (standing != order.end()) {
        order.erase(standing);
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(i, order.size())), rules[i].Get());
      }
      CLVResponse reply;
      if (!Delivered(server, LumivaneFacade::OrderACLPolicy(server, &reply, rules[i]->GetId(), std::to_string(i)))) {
        return false;
      }
      // A refused move ends the reordering: the moves after it would place the rules relative to
      // a list that is not the one the user arranged. What the server holds is read back.
      if (!reply.IsOK()) {
        ShowRefusal(reply, "IDS_MSG_ERR_ACL_RULE_ORDERING_ERROR");
        RefreshACL(server);
        return false;
      }
    }
  }
  RefreshACL(server);
  return true;
}
