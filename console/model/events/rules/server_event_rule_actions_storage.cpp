#include "console/model/events/rules/server_event_rule_actions_storage.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

ServerEventRuleActionPropertyType KindOf(const std::string& typeText) {
  return EqualsIgnoringCase(typeText, "serverfile") ? kPropertyKindServerFile : kPropertyKindText;
}

}  // namespace

void ServerEventRuleActionsStorage::Load(const std::string& replyBody) {
  types_.clear();
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyBody)) return;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return;
  const xml::XmlNodeList plugins = response.GetChildren("NotificationPlugin");
  for (int i = 0; i < plugins.GetCount(); ++i) {
    const xml::XmlElement plugin = plugins.GetItem(i);
    SharedPtr<ServerEventRuleActionTypeDescriptor> type(new ServerEventRuleActionTypeDescriptor(
        plugin.GetChildText("symlink", ""), plugin.GetChildText("description", "")));
    const xml::XmlNodeList properties = plugin.GetChildren("property");
    for (int j = 0; j < properties.GetCount(); ++j) {
      const xml::XmlElement property = properties.GetItem(j);
      type->SetProperty(SharedPtr<ServerEventRuleActionPropertyDescriptor>(
          new ServerEventRuleActionPropertyDescriptor(
              property.GetChildText("name", ""), property.GetChildText("description", ""), false,
              KindOf(property.GetChildText("type", "")))));
    }
    bool replaced = false;
    for (auto& kept : types_) {
      if (kept->GetName() == type->GetName()) {
        kept = type;
        replaced = true;
      }
    }
    if (!replaced) types_.push_back(type);
  }
}

SharedPtr<ServerEventRuleActionTypeDescriptor> ServerEventRuleActionsStorage::GetTypeDescriptor(
    const std::string& name) const {
  for (const auto& type : types_) {
    if (type->GetName() == name) return type;
  }
  return {};
}

void ServerEventRuleActionsStorage::GetTypeNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& type : types_) names.push_back(type->GetName());
}
