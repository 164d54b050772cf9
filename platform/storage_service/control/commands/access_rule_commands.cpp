// The commands on the access rules of the iSCSI logins: an ordered list of rules (sources,
// destinations, interfaces, action) and the default action for logins no rule matches.
#include <algorithm>
#include <cstdlib>

#include "platform/storage_service/control/commands/access_rules.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

// The match is exact and case-sensitive, so "Allow" and an empty action are both refused.
bool IsAction(const std::string& action) { return action == "allow" || action == "deny"; }

std::vector<ControlStore::Row>::iterator FindRule(std::vector<ControlStore::Row>& rules,
                                                   const std::string& id) {
  return std::find_if(rules.begin(), rules.end(), [&](const auto& row) { return row[kRuleId] == id; });
}

// Moves `rule` to the 1-based `position` (the end for 0, a missing or a too large value).
void Place(std::vector<ControlStore::Row>& rules, ControlStore::Row rule, const std::string& position) {
  // With five rules, "3" gives index 2 and the rule lands before the old third one, while "6" is
  // past the end and appends. Text without a number reads as 0 and appends too.
  const std::size_t at = std::strtoul(position.c_str(), nullptr, 10);
  const std::size_t index = at == 0 || at > rules.size() ? rules.size() : at - 1;
  rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(index), std::move(rule));
}

// Keeps the changed rules; the sessions they refuse end before the reply.
ControlReply Save(CommandServices& services, const std::vector<ControlStore::Row>& rules,
                  ControlReply ok = ControlReply::Ok()) {
  std::string error;
  // The rules are saved before AccessChanged runs, so sessions are judged by the stored rules. A
  // failed save returns here and leaves the sessions alone.
  if (!services.store.SetRows(kAccessRulesTable, rules, &error)) return ErrorReply(kStatusFailed, error);
  services.AccessChanged();
  return ok;
}

// "-position:" given 0-based, as the automation library counts its rules; -1, a position past
// the end and a text that is no number put the rule last. The 1-based position of Place.
std::string OneBasedPosition(const std::string& position) {
  char* end = nullptr;
  const long long at = std::strtoll(position.c_str(), &end, 10);
  // "0" becomes "1", the front of the list. "-1", "abc" and "2x" become "0", which Place takes as
  // the end.
  if (position.empty() || *end != '\0' || at < 0) return "0";
  return std::to_string(static_cast<unsigned long long>(at) + 1);
}

// Builds the complete rule first and touches the store only at the end, so a refusal on the way
// changes no stored rule. An insert starts from empty columns, an update from the stored rule with
// just the given options replaced.
ControlReply InsertOrUpdate(CommandServices& services, const CommandLine& line, bool insert) {
  auto rules = AccessRules(services.store);
  ControlStore::Row rule(kRuleColumns);
  // An update without a position keeps the rule where it stands.
  std::string position = OptionText(line, "position");
  if (!insert) {
    ControlReply reply;
    std::string id;
    if (!RequireOption(line, "id", &id, &reply)) return reply;
    const auto found = FindRule(rules, id);
    if (found == rules.end()) return ErrorReply(kStatusFailed, "no access rule '" + id + "'");
    rule = *found;
    // Taken before the erase, which invalidates `found`. The third of five rules gives "3", and
    // once it is erased, Place puts it back at index 2. The last one gives "5", which exceeds the
    // four left and so appends.
    if (!line.Option("position")) position = std::to_string(found - rules.begin() + 1);
    rules.erase(found);
  }
  const std::pair<const char*, AccessRuleColumn> options[] = {{"name", kRuleName},
                                                    {"source", kRuleSources},
                                                    {"destination", kRuleDestinations},
                                                    {"interface", kRuleInterfaces},
                                                    {"action", kRuleAction}};
  for (const auto& [option, column] : options) {
    if (const auto value = line.Option(option)) rule[column] = *value;
  }
  // Checked on the merged rule: an insert has to name an action, while an update may leave it out
  // and keep the stored one.
  if (!IsAction(rule[kRuleAction])) {
    return ErrorReply(kStatusParameterError, "the action '" + rule[kRuleAction] + "' is neither allow nor deny");
  }
  // Drawn only after the checks, so a refused insert uses up no number.
  if (insert) rule[kRuleId] = services.store.NextId(kAccessRulesTable);
  // Copied because the rule is moved into the list before the reply names its id.
  const std::string id = rule[kRuleId];
  Place(rules, std::move(rule), position);
  return Save(services, rules, ControlReply::Ok().Field("aclId", id));
}

ControlReply AccessRuleCommand(CommandServices& services, const CommandLine& line) {
  const std::string cmd = OptionText(line, "cmd");
  if (cmd == "list") return ListAccessRules(services);
  if (cmd == "insert" || cmd == "update") return InsertOrUpdate(services, line, cmd == "insert");
  if (cmd == "getdefault") {
    return ControlReply::Ok().Field("defaultAction", DefaultAccessAction(services.store));
  }
  if (cmd == "setdefault") return SetDefaultAccessAction(services, OptionText(line, "action"));
  ControlReply reply;
  std::string id;
  // "setposition" takes 0-based positions, as the console and the automation library count.
  if (cmd != "remove" && cmd != "setposition") {
    // Unknown commands are turned away before the id is asked for, so the code below handles just
    // "remove" and "setposition".
    return ErrorReply(kStatusParameterError, "unknown -cmd '" + cmd + "' of acl");
  }
  if (!RequireOption(line, "id", &id, &reply)) return reply;
  auto rules = AccessRules(services.store);
  const auto found = FindRule(rules, id);
  if (found == rules.end()) return ErrorReply(kStatusFailed, "no access rule '" + id + "'");
  // Copied out before the erase, since "setposition" puts the same rule back elsewhere.
  ControlStore::Row rule = *found;
  rules.erase(found);
  if (cmd == "setposition") {
    std::string position;
    // A missing position returns with the rule erased from the local copy alone; the stored list
    // still has it.
    if (!RequireOption(line, "position", &position, &reply)) return reply;
    Place(rules, std::move(rule), OneBasedPosition(position));
  }
  return Save(services, rules);
}

}  // namespace

// Takes no HoldForChange itself: the "acl" handler already holds that lock when it calls this, and
// locking the non-recursive mutex again on the same thread would deadlock. A single value is
// written without a prior read, so no earlier copy can overwrite it.
ControlReply SetDefaultAccessAction(CommandServices& services, const std::string& action) {
  if (!IsAction(action)) {
    return ErrorReply(kStatusParameterError, "the default action '" + action + "' is neither allow nor deny");
  }
  std::string error;
  if (!services.store.SetValue(kDefaultAccessAction, action, &error)) return ErrorReply(kStatusFailed, error);
  services.AccessChanged();
  return ControlReply::Ok();
}

ControlReply ListAccessRules(CommandServices& services) {
  ControlReply reply;
  std::size_t position = 0;
  for (const auto& rule : AccessRules(services.store)) {
    reply.Field("aclId", rule[kRuleId]).Field("name", rule[kRuleName]);
    // Counted from 1, as "insert" and "update" take positions. The rule listed at 1 is moved to
    // the front by "setposition" with 0.
    reply.Field("position", std::to_string(++position));
    reply.Field("source", rule[kRuleSources]).Field("destination", rule[kRuleDestinations]);
    reply.Field("interface", rule[kRuleInterfaces]).Field("action", rule[kRuleAction]);
  }
  return reply;
}

void AddAccessRuleCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("acl", CommandTable::Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) {
              // Held until the reply is built, so the list a command reads is still current when
              // it saves its changed copy. Two inserts at once would otherwise each write a list
              // without the other's rule.
              const auto hold = s->store.HoldForChange();
              return AccessRuleCommand(*s, line);
            });
}

}  // namespace storage_service::control
