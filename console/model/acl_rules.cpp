/*
 * Turns the server's two access-control replies into rule objects: the ordered rule list, and the
 * default policy as a separate rule outside that list. Both paths parse the text into a local
 * document and read its response element. GetRule and IsNameUsed look at the ordered list alone,
 * so the default rule is neither counted nor matched by name.
 */
#include "console/model/acl_rules.h"

#include "console/model/reply_response.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/node_list.h"

void ACLRules::LoadFromReply(const std::string& replyText) {
  if (replyText.empty()) return;
  // Stored before parsing, so the text is kept even when it yields no rules.
  rulesReply_ = replyText;
  xml::XmlDocument document;
  Load(ResponseOf(document, replyText));
}

void ACLRules::Load(const xml::XmlElement& response) {
  rules_.clear();
  if (!response.IsValid()) return;
  const xml::XmlNodeList children = response.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement record = children.GetItem(i);
    if (!record.IsValid() || !EqualsIgnoringCase(record.GetName(), "ACLRule")) continue;
    SharedPtr<ACLRule> rule(new ACLRule());
    rule->Load(record);
    // Positions count from 0 in the list's order, as the reordering sends them.
    rule->SetPosition(GetCount());
    // The position was taken from the count before this append, so the first rule gets 0 and
    // position equals index; skipped children leave no gaps.
    rules_.push_back(rule);
  }
}

void ACLRules::LoadDefaultFromReply(const std::string& replyText) {
  if (replyText.empty()) return;
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, replyText);
  if (!response.IsValid()) return;
  // Unlike the rules reply, this text is kept only once a response has been found in it.
  defaultPolicyReply_ = replyText;
  std::string name = response.GetChildText("Name", "");
  std::string action = response.GetChildText("Value", "");
  // The console's reply gives the policy as its one field ("defaultAction"), not as a name and
  // a value: the field stands for both.
  if (!response.GetChild("Value").IsValid()) {
    const xml::XmlNodeList fields = response.GetChildNodes();
    for (int i = 0; i < fields.GetCount(); ++i) {
      const xml::XmlElement field = fields.GetItem(i);
      if (!field.IsValid()) continue;
      // A "Name" already read wins over the field's own name. With defaultAction holding "allow"
      // as the one field, the rule is named "defaultAction" and its action is kAllow.
      if (name.empty()) name = field.GetName();
      action = field.GetText();
      break;
    }
  }
  // A missing or unknown action text ends as kDeny here.
  SharedPtr<ACLRule> rule(new ACLRule(std::move(name), ACLActionFromText(action)));
  rule->SetPosition(ACLRule::kDefaultPosition);
  defaultRule_ = rule;
}

SharedPtr<ACLRule> ACLRules::GetRule(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return rules_[static_cast<std::size_t>(index)];
}

bool ACLRules::IsNameUsed(std::string_view name) const {
  for (const SharedPtr<ACLRule>& rule : rules_) {
    if (EqualsIgnoringCase(rule->GetName(), name)) return true;
  }
  return false;
}
