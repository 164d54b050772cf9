/*
 * Adds, finds and moves a target's masking rule on the server, tying rule and target together by
 * the rule's name alone. The check and the move share one search that reads the server's list
 * afresh on each call, so no state is kept here and rules changed elsewhere are seen.
 */
#include "cim_provider/core/masking_rules.h"

#include "cim_provider/core/automation_calls.h"
#include "platform/com/bstr.h"
#include "platform/com/call_error.h"
#include "provider_config/logger.h"

namespace cimple {

std::string MaskingRuleName(const std::string& targetName) { return kMaskingRulePrefix + targetName; }

void AddMaskingRule(ILumivaneServer* server, const std::string& targetName) {
  const com::Bstr name(MaskingRuleName(targetName));
  const com::Bstr everyInitiator("");
  const com::Bstr destination(targetName);
  const com::Bstr anyInterface("");
  com::Ptr<IACLRule> rule;
  com::Call(server, &ILumivaneServer::AddACLRule, name.get(), everyInitiator.get(), destination.get(),
            anyInterface.get(), VARIANT_FALSE, rule.Out());
  // A call that succeeds but hands back no rule is treated as a failure, so the caller can't take
  // the target for masked.
  if (!rule) throw com::CallError(E_FAIL, "the server lists no rule '" + MaskingRuleName(targetName) + "'");
  LogLine(2, kFacilityResource, "Target '%s' refuses every initiator until its paths are exposed.",
          targetName.c_str());
}

namespace {

// The masking rule of the target `targetName` among the server's rules, or null.
com::Ptr<IACLRule> MaskingRuleOf(ILumivaneServer* server, const std::string& targetName) {
  const std::string wanted = MaskingRuleName(targetName);
  com::Ptr<IACLRules> rules;
  com::Call(server, &ILumivaneServer::get_ACLRules, rules.Out());
  // A null list ends the loop before CountOf is reached, and the result is null as for a rule not
  // found.
  for (long r = 0; rules && r < CountOf(rules.get()); ++r) {
    auto rule = ItemOf<IACLRule>(rules.get(), r, IID_IACLRule);
    if (TextOf(rule.get(), &IACLRule::get_Name) == wanted) return rule;
  }
  return {};
}

}  // namespace

bool HasMaskingRule(ILumivaneServer* server, const std::string& targetName) {
  return static_cast<bool>(MaskingRuleOf(server, targetName));
}

void KeepMaskingRuleLast(ILumivaneServer* server, const std::string& targetName) {
  if (const auto rule = MaskingRuleOf(server, targetName)) com::Call(rule.get(), &IACLRule::SetRulePosition, LONG{-1});
}

}  // namespace cimple
