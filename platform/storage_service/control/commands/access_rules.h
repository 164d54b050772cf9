#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/control_reply.h"

namespace storage_service::control {

struct CommandServices;

// The access rules of the service's iSCSI logins, as the "acl" commands keep them in the
// control store: an ordered list of rules, each with sources (initiator addresses, DNS names
// or iSCSI names), destinations (target names), interfaces (the service's own addresses) and
// an action, and a default action for logins no rule matches. The console sends a rule's lists
// as texts joined with '|'; an empty list matches everything of its kind.
//
// Reads only; safe from any thread, as the store is.

inline constexpr char kAccessRulesTable[] = "acl";  // rows: id, name, sources, destinations, interfaces, action
inline constexpr char kDefaultAccessAction[] = "acl.default";
// The option name under which "get" and "set" reach the default action (kept in the rules'
// store, never as a second copy among the option parameters).
inline constexpr char kDefaultAccessPolicyOption[] = "DefaultAccessPolicy";
enum AccessRuleColumn { kRuleId, kRuleName, kRuleSources, kRuleDestinations, kRuleInterfaces, kRuleAction, kRuleColumns };

// The rules in their order, each with every column (a hand-edited file may hold short rows).
std::vector<ControlStore::Row> AccessRules(const ControlStore& store);
// "allow" or "deny"; "allow" when none was set.
std::string DefaultAccessAction(const ControlStore& store);
// Sets the default action to `action` and ends the sessions it refuses (a reply for it),
// refusing an action that is neither "allow" nor "deny".
ControlReply SetDefaultAccessAction(CommandServices& services, const std::string& action);

// One login as the rules see it: who logs in from where, to which target, through which of
// the service's addresses (numeric addresses).
struct LoginAttempt {
  std::string_view initiator_name;
  std::string_view initiator_address;
  std::string_view target_name;
  std::string_view portal_address;
};

struct AccessDecision {
  bool allowed = true;
  std::string rule;  // the name of the rule that decided, empty for the default action
};

// The first rule that matches the login decides; without one, the default action. A source
// matches by the initiator's iSCSI name (letter case ignored), its address, or a DNS name that
// resolves to that address; a destination by the target's name, an interface by the portal's
// address.
AccessDecision DecideLogin(const ControlStore& store, const LoginAttempt& attempt);

}  // namespace storage_service::control
