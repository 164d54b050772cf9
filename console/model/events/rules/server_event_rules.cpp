#include "console/model/events/rules/server_event_rules.h"

#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

void ServerEventRules::LoadFromReply(const std::string& replyBody,
                                     const SharedPtr<ServerEventRuleActionsStorage>& storage) {
  rules_.clear();
  if (replyBody.empty()) return;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyBody)) return;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return;
  const xml::XmlNodeList actions = response.GetChildren("Action");
  for (int i = 0; i < actions.GetCount(); ++i) {
    const xml::XmlElement element = actions.GetItem(i);
    SharedPtr<ServerEventRuleAction> action(new ServerEventRuleAction(storage));
    action->Load(element);
    if (!action->IsValid()) continue;
    SharedPtr<ServerEventRuleFilter> filter(new ServerEventRuleFilter());
    filter->Load(element);
    if (!filter->IsValid()) continue;
    rules_.emplace_back(new ServerEventRuleDescriptor(filter, action));
  }
}
