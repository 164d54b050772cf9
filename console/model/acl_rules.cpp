#include "console/model/acl_rules.h"

#include "console/model/reply_response.h"
#include "foundation/xml/node_list.h"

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
    rules_.emplace_back(new ACLRule(record.GetChildText("aclId", ""), record.GetChildText("name", "")));
  }
}

SharedPtr<ACLRule> ACLRules::GetRule(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return rules_[static_cast<std::size_t>(index)];
}
