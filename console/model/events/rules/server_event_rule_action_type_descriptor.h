#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/model/events/rules/server_event_rule_action_property_descriptor.h"

// An action kind that the server describes: its type name, its display name (plain text) and
// its properties in the order of the server's reply (a later property of a name replaces the
// earlier one in its place). Filled by the actions storage and read only afterwards.
class ServerEventRuleActionTypeDescriptor {
 public:
  ServerEventRuleActionTypeDescriptor(std::string name, std::string description)
      : name_(std::move(name)), description_(std::move(description)) {}
  virtual ~ServerEventRuleActionTypeDescriptor() = default;

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  const ServerEventRuleActionPropertyDescriptors& GetProperties() const { return properties_; }
  // The property of that name (exact comparison); empty when the kind lacks it.
  SharedPtr<ServerEventRuleActionPropertyDescriptor> FindProperty(const std::string& name) const {
    for (const auto& property : properties_) {
      if (property->GetName() == name) return property;
    }
    return {};
  }
  void SetProperty(const SharedPtr<ServerEventRuleActionPropertyDescriptor>& property) {
    for (auto& kept : properties_) {
      if (kept->GetName() == property->GetName()) {
        kept = property;
        return;
      }
    }
    properties_.push_back(property);
  }

 private:
  std::string name_;
  std::string description_;
  ServerEventRuleActionPropertyDescriptors properties_;
};
