/*
 * Decides whether an iSCSI login is admitted, by walking the stored access rules in order.
 * DecideLogin reads a fresh copy of the rules for each login and tests the sources, destinations
 * and interfaces of each rule, all three of which must match. The first matching rule settles the
 * outcome, and the default action applies when none does. Nothing is cached here, so a changed
 * rule counts from the next decision on.
 */
#include "platform/storage_service/control/commands/access_rules.h"

#include <algorithm>
#include <optional>

#include "platform/os/net.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {
namespace {

bool IsIscsiName(std::string_view text) {
  for (const char* prefix : {"iqn.", "eui.", "naa."}) {
    if (text.size() >= 4 && ssc::EqualsNoCase(text.substr(0, 4), prefix)) return true;
  }
  return false;
}

// Addresses are compared as parsed values when both texts parse; otherwise the texts themselves
// are compared, ignoring letter case.
bool SameAddress(std::string_view entry, std::string_view address) {
  const std::optional<os::Ipv4Address> a = os::ParseIpv4(entry);
  const std::optional<os::Ipv4Address> b = os::ParseIpv4(address);
  return a && b ? *a == *b : ssc::EqualsNoCase(entry, address);
}

bool SourceMatches(std::string_view entry, const LoginAttempt& attempt) {
  if (ssc::EqualsNoCase(entry, attempt.initiator_name)) return true;
  // An iSCSI name that is not the initiator's ends here, so it is never looked up as a DNS name.
  if (IsIscsiName(entry)) return false;
  if (os::ParseIpv4(entry)) return SameAddress(entry, attempt.initiator_address);
  // A DNS name: the initiator's address must be one of the name's.
  const std::optional<os::Ipv4Address> initiator = os::ParseIpv4(attempt.initiator_address);
  std::vector<os::Ipv4Address> addresses;
  // A failed lookup counts as no match, and the search goes on to the next entry or rule.
  if (!initiator || os::ResolveIpv4(entry, &addresses) != os::kErrorSuccess) return false;
  return std::find(addresses.begin(), addresses.end(), *initiator) != addresses.end();
}

// Whether some entry of the '|'-joined list matches; an empty list matches everything.
template <typename Match>
bool ListMatches(const std::string& list, Match&& match) {
  const std::vector<std::string> entries = SplitItems(list, "|");
  return entries.empty() || std::any_of(entries.begin(), entries.end(), match);
}

}  // namespace

std::vector<ControlStore::Row> AccessRules(const ControlStore& store) {
  auto rules = store.Rows(kAccessRulesTable);
  // Pads short rows with empty texts, so callers can index every column without a size check.
  for (auto& rule : rules) rule.resize(kRuleColumns);
  return rules;
}

std::string DefaultAccessAction(const ControlStore& store) {
  return store.Value(kDefaultAccessAction).value_or("allow");
}

AccessDecision DecideLogin(const ControlStore& store, const LoginAttempt& attempt) {
  for (const ControlStore::Row& rule : AccessRules(store)) {
    const bool matches =
        ListMatches(rule[kRuleSources], [&](const std::string& e) { return SourceMatches(e, attempt); }) &&
        ListMatches(rule[kRuleDestinations],
                    [&](const std::string& e) { return ssc::EqualsNoCase(e, attempt.target_name); }) &&
        ListMatches(rule[kRuleInterfaces],
                    [&](const std::string& e) { return SameAddress(e, attempt.portal_address); });
    if (matches) return {rule[kRuleAction] != "deny", rule[kRuleName]};
  }
  return {DefaultAccessAction(store) != "deny", ""};
}

}  // namespace storage_service::control
