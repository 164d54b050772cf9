#include "console/model/acl_rules.h"

#include "console/model/reply_response.h"
#include "foundation/xml/node_list.h"

namespace {

// The entries of one of a rule's lists, which the reply gives as one text joined by '|'.
SharedPtr<ACLRule::Entries> EntriesOf(const std::string& text) {
  SharedPtr<ACLRule::Entries> entries(new ACLRule::Entries());
  std::size_t begin = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('|', begin);
    entries->push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return entries;
}

}  // namespace

void ACLRules::LoadRules(const std::string& replyText) {
  if (replyText.empty()) return;
  rulesReply_ = replyText;
  rules_.clear();
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, replyText);
  if (!response.IsValid()) return;
  const xml::XmlNodeList records = response.GetChildren("ACLRule");
  for (int i = 0; i < records.GetCount(); ++i) {
    const xml::XmlElement record = records.GetItem(i);
    if (!record.IsValid()) continue;
    SharedPtr<ACLRule> rule(new ACLRule(record.GetChildText("aclId", ""), record.GetChildText("name", "")));
    // Positions count from 0 in the list's order, as the reordering sends them.
    rule->SetPosition(static_cast<int>(rules_.size()));
    rule->SetAction(record.GetChildText("action", "") == "allow" ? ACLRule::kAllow : ACLRule::kDeny);
    rule->SetSources(EntriesOf(record.GetChildText("source", "")));
    rule->SetDestinations(EntriesOf(record.GetChildText("destination", "")));
    rule->SetInterfaces(EntriesOf(record.GetChildText("interface", "")));
    rules_.push_back(rule);
  }
}

SharedPtr<ACLRule> ACLRules::GetRule(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return rules_[static_cast<std::size_t>(index)];
}
