/*
 * Holds the settings of an action whose kind is described by the server's actions storage. The
 * constructor makes one value slot per described property, and loading, setting and cloning only
 * fill those slots. Descriptors are fetched from the storage at each use, so they give the order
 * and captions while the slots give the text.
 */
#include "console/model/events/rules/server_event_rule_action_custom_plugin.h"

#include <utility>

#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "control_client/command_builder.h"
#include "foundation/xml/element.h"

ServerEventRuleActionCustomPlugin::ServerEventRuleActionCustomPlugin(
    std::string typeName, SharedPtr<ServerEventRuleActionsStorage> storage)
    : storage_(storage), typeName_(std::move(typeName)) {
  // Runs after storage_ and typeName_ are set, as the lookup needs both. The slots made here fix
  // which names SetPropertyValue accepts.
  for (const auto& property : ListPropertyDescriptors()) {
    values_[property->GetName()].Reset(new ServerEventRuleActionCustomPluginPropertyValue());
  }
}

SharedPtr<ServerEventRuleActionTypeDescriptor> ServerEventRuleActionCustomPlugin::Type() const {
  // Both a missing storage and a type that it does not know end as a null descriptor, which the
  // callers turn into an empty list, name or result.
  if (storage_.Get() == nullptr) return {};
  return storage_->GetTypeDescriptor(typeName_);
}

ServerEventRuleActionPropertyDescriptors
ServerEventRuleActionCustomPlugin::ListPropertyDescriptors() const {
  const SharedPtr<ServerEventRuleActionTypeDescriptor> type = Type();
  return type.Get() != nullptr ? type->GetProperties() : ServerEventRuleActionPropertyDescriptors();
}

bool ServerEventRuleActionCustomPlugin::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  for (const auto& property : ListPropertyDescriptors()) {
    // A property with no child element is set to empty text, so a second Load leaves no value from
    // the first.
    SetPropertyValue(property->GetName(), element.GetChildText(property->GetName(), ""));
  }
  return true;
}

void ServerEventRuleActionCustomPlugin::GetPropertyNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& property : ListPropertyDescriptors()) names.push_back(property->GetName());
}

SharedPtr<ServerEventRuleActionPropertyDescriptor>
ServerEventRuleActionCustomPlugin::GetPropertyDescriptor(const std::string& name) const {
  const SharedPtr<ServerEventRuleActionTypeDescriptor> type = Type();
  if (name.empty() || type.Get() == nullptr) return {};
  return type->FindProperty(name);
}

std::string ServerEventRuleActionCustomPlugin::GetPropertyValue(const std::string& name) const {
  const auto found = values_.find(name);
  // Names are compared exactly here, case included, and one without a slot reads as empty text.
  return found != values_.end() ? found->second->value : std::string();
}

void ServerEventRuleActionCustomPlugin::SetPropertyValue(const std::string& name,
                                                         const std::string& value) {
  const auto found = values_.find(name);
  // A name without a slot is ignored rather than added, so a stray name never enters values_.
  if (found != values_.end()) found->second->value = value;
}

std::string ServerEventRuleActionCustomPlugin::GetDisplayName() const {
  const SharedPtr<ServerEventRuleActionTypeDescriptor> type = Type();
  return type.Get() != nullptr ? type->GetDescription() : std::string();
}

void ServerEventRuleActionCustomPlugin::GetDescriptionMarkup(std::string& markup,
                                                             const ILanguageDataProvider*,
                                                             bool detailed) const {
  markup.clear();
  if (!detailed) return;
  markup = "<StackPanel VerticalAlignment = 'Center' Orientation='Vertical'>";
  for (const auto& property : ListPropertyDescriptors()) {
    const std::string value = GetPropertyValue(property->GetName());
    // Properties without text get no line: with values "a", "" and "b", two text blocks are
    // written.
    if (value.empty()) continue;
    markup += "<TextBlock Margin = '6, 0, 0, 0'>" + BoldPair(property->GetCaption(), value) +
              "</TextBlock>";
  }
  markup += "</StackPanel>";
}

void ServerEventRuleActionCustomPlugin::AddCommandParams(LVCommandBuilder& command) const {
  // Walks the descriptors and not values_, because the map is sorted by name while the command
  // follows the kind's order.
  for (const auto& property : ListPropertyDescriptors()) {
    command.AddParam(property->GetName(), GetPropertyValue(property->GetName()));
  }
}

ServerEventRuleActionPlugin* ServerEventRuleActionCustomPlugin::Clone() const {
  auto* copy = new ServerEventRuleActionCustomPlugin(typeName_, storage_);
  // The texts are copied one by one into the slots that the constructor made. Copying the map
  // itself would share the value objects, and an edit of the clone would change this plug-in too.
  for (const auto& [name, value] : values_) copy->SetPropertyValue(name, value->value);
  return copy;
}
