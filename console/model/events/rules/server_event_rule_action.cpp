/*
 * Turns the type name of an event rule's action into the plug-in that holds its settings. Loading
 * and constructing by type both go through CreatePlugin, while cloning copies the existing plug-in
 * instead. Built-in kinds are matched by name without regard to case, and other names rely on the
 * shared actions storage for their properties.
 */
#include "console/model/events/rules/server_event_rule_action.h"

#include <utility>

#include "console/model/events/rules/server_event_rule_action_custom_plugin.h"
#include "console/model/events/rules/server_event_rule_action_email_plugin.h"
#include "console/model/events/rules/server_event_rule_action_eventlog_plugin.h"
#include "console/model/events/rules/server_event_rule_action_textfile_plugin.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

// The members are initialised in declared order, type_ before plugin_, so CreatePlugin must read
// type_: the parameter has already been moved from.
ServerEventRuleAction::ServerEventRuleAction(std::string type,
                                             SharedPtr<ServerEventRuleActionsStorage> storage)
    : type_(std::move(type)), plugin_(CreatePlugin(type_, storage)), storage_(storage) {}

bool ServerEventRuleAction::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  type_ = element.GetChildText("type", "");
  // A fresh plug-in replaces the old one, so no setting of the former type survives. An element
  // without "type" leaves no plug-in; Load still answers true, and IsValid then tells the
  // difference.
  plugin_ = CreatePlugin(type_, storage_);
  if (plugin_.Get() != nullptr) plugin_->Load(element);
  return true;
}

ServerEventRuleAction* ServerEventRuleAction::Clone() const {
  auto* copy = new ServerEventRuleAction(storage_);
  copy->type_ = type_;
  // The plug-in's Clone hands over a new object, which the copy takes into its own pointer, so
  // editing the copy leaves this action's settings alone.
  if (plugin_.Get() != nullptr) copy->plugin_.Reset(plugin_->Clone());
  return copy;
}

SharedPtr<ServerEventRuleActionPlugin> ServerEventRuleAction::CreatePlugin(
    const std::string& type, const SharedPtr<ServerEventRuleActionsStorage>& storage) {
  SharedPtr<ServerEventRuleActionPlugin> plugin;
  if (EqualsIgnoringCase(type, ServerEventRuleActionEMAILPlugin::TypeName())) {
    plugin.Reset(new ServerEventRuleActionEMAILPlugin());
  } else if (EqualsIgnoringCase(type, ServerEventRuleActionEventlogPlugin::TypeName())) {
    plugin.Reset(new ServerEventRuleActionEventlogPlugin());
  } else if (EqualsIgnoringCase(type, ServerEventRuleActionTEXTFILEPlugin::TypeName())) {
    plugin.Reset(new ServerEventRuleActionTEXTFILEPlugin());
  } else if (!type.empty()) {
    // The custom kind is the fallback and must come last. It is made even when the storage does
    // not know the type.
    plugin.Reset(new ServerEventRuleActionCustomPlugin(type, storage));
  }
  return plugin;
}

void ServerEventRuleAction::GetPropertyDescriptors(
    const std::string& type, ServerEventRuleActionPropertyDescriptors& descriptors) const {
  // Works on the type passed in, not on type_, so a kind can be asked about before the action
  // changes to it. An unknown kind leaves the list empty.
  descriptors.clear();
  if (EqualsIgnoringCase(type, ServerEventRuleActionEMAILPlugin::TypeName())) {
    descriptors = ServerEventRuleActionEMAILPlugin::ListPropertyDescriptors();
  } else if (EqualsIgnoringCase(type, ServerEventRuleActionEventlogPlugin::TypeName())) {
    descriptors = ServerEventRuleActionEventlogPlugin::ListPropertyDescriptors();
  } else if (EqualsIgnoringCase(type, ServerEventRuleActionTEXTFILEPlugin::TypeName())) {
    descriptors = ServerEventRuleActionTEXTFILEPlugin::ListPropertyDescriptors();
  } else if (!type.empty()) {
    const SharedPtr<ServerEventRuleActionTypeDescriptor> described =
        storage_.Get() != nullptr ? storage_->GetTypeDescriptor(type)
                                  : SharedPtr<ServerEventRuleActionTypeDescriptor>();
    if (described.Get() != nullptr) descriptors = described->GetProperties();
  }
}
