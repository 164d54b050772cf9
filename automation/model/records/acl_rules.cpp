#include "automation/model/records/acl_rules.h"

#include "automation/model/records/reply_body.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {

namespace {

// Calls `take` with every rule of `element` in order, its position set, until `take` answers
// false. `host` is the identity each rule gets; none for the empty constructor.
template <class Take>
void ForEachRule(const xml::XmlElement& element, const LVHostID* host, Take take) {
  if (!element.IsValid()) return;
  const xml::XmlNodeList children = element.GetChildNodes();
  const int count = children.GetCount();
  int32_t position = 0;
  for (int i = 0; i < count; ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid() || !EqualsIgnoringCase(child.GetName(), "ACLRule")) continue;
    SharedPtr<ACLRule> rule(host != nullptr ? new ACLRule(*host) : new ACLRule);
    rule->Load(child);
    if (!rule->IsValid()) continue;
    rule->SetPosition(position++);
    if (!take(rule)) return;
  }
}

}  // namespace

bool ACLRules::Save(const xml::XmlElement&) const { return true; }

bool ACLRules::Load(const xml::XmlElement& element) { return LoadRules(element, nullptr); }

bool ACLRules::LoadWithHost(const xml::XmlElement& element, const LVHostID& host) {
  return LoadRules(element, &host);
}

bool ACLRules::LoadRules(const xml::XmlElement& element, const LVHostID* host) {
  rules_.clear();
  ForEachRule(element, host, [this](const SharedPtr<ACLRule>& rule) {
    rules_.push_back(rule);
    return true;
  });
  return element.IsValid();
}

SharedPtr<ACLRule> ACLRules::GetRule(int32_t index) const {
  if (index < 0 || index >= GetCount()) {
    throw ACLRuleIndexError("no access rule at index " + std::to_string(index));
  }
  return rules_[static_cast<std::size_t>(index)];
}

bool ACLRules::HasRuleNamed(const std::string& name) const {
  for (const SharedPtr<ACLRule>& rule : rules_) {
    if (EqualsIgnoringCase(rule->GetName(), name)) return true;
  }
  return false;
}

void ACLRules::ParseRules(const std::string& body, const LVHostID& host) {
  if (body.empty()) return;
  LoadWithHost(ReplyResponseElement(body), host);
}

void ACLRules::ParseDefaultRule(const std::string& body, const LVHostID& host) {
  SharedPtr<ACLRule> rule = ParseDefaultACLRule(body, host);
  if (rule.Get() != nullptr) defaultRule_ = rule;
}

SharedPtr<ACLRule> ParseDefaultACLRule(const std::string& body, const LVHostID& host) {
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return {};
  SharedPtr<ACLRule> rule(new ACLRule(response.GetAttribute("Name", ""),
                                      ACLRule::ActionFromText(response.GetAttribute("Value", "")),
                                      host));
  rule->SetPosition(ACLRule::kDefaultPosition);
  return rule;
}

SharedPtr<ACLRule> FindACLRuleById(const std::string& body, const std::string& id) {
  SharedPtr<ACLRule> found;
  ForEachRule(ReplyResponseElement(body), nullptr, [&](const SharedPtr<ACLRule>& rule) {
    if (rule->GetId() != id) return true;
    found = rule;
    return false;
  });
  return found;
}

}  // namespace lumivanex
