#pragma once

#include <map>

#include "console/model/events/rules/server_event_rule_action_plugin.h"

class ServerEventRuleActionsStorage;
class ServerEventRuleActionTypeDescriptor;

// An action of a kind that the server describes in its actions storage: one text value per
// property of the kind, walked in the kind's order. Without a storage, or for a kind the
// storage does not know, it has no properties, sends only its type and shows no name.
class ServerEventRuleActionCustomPlugin : public ServerEventRuleActionPlugin {
 public:
  static constexpr int32_t kIconId = 414;
  static ui::Image LoadTypeIcon() { return LoadActionKindIcon(kIconId); }

  // One property's value.
  class ServerEventRuleActionCustomPluginPropertyValue {
   public:
    std::string value;
  };

  ServerEventRuleActionCustomPlugin(std::string typeName,
                                    SharedPtr<ServerEventRuleActionsStorage> storage);

  bool Load(const xml::XmlElement& element) override;
  void GetPropertyNames(std::vector<std::string>& names) const override;
  SharedPtr<ServerEventRuleActionPropertyDescriptor> GetPropertyDescriptor(
      const std::string& name) const override;
  std::string GetPropertyValue(const std::string& name) const override;
  void SetPropertyValue(const std::string& name, const std::string& value) override;
  bool IsValid() const override { return true; }
  bool IsDisplayNameKey() const override { return false; }
  std::string GetDisplayName() const override;
  int32_t GetIconId() const override { return kIconId; }
  void GetDescriptionMarkup(std::string& markup, const ILanguageDataProvider* phrases,
                            bool detailed) const override;
  // 16 pixels per property value.
  int32_t GetDescriptionHeight(bool) const override {
    return 16 * static_cast<int32_t>(values_.size());
  }
  // Every property of the kind, a missing value as empty text.
  void AddCommandParams(LVCommandBuilder& command) const override;
  std::string GetTypeName() const override { return typeName_; }
  ServerEventRuleActionPlugin* Clone() const override;

  // The kind's descriptors in order; none without a known kind.
  ServerEventRuleActionPropertyDescriptors ListPropertyDescriptors() const;

 private:
  SharedPtr<ServerEventRuleActionTypeDescriptor> Type() const;

  std::map<std::string, SharedPtr<ServerEventRuleActionCustomPluginPropertyValue>> values_;
  SharedPtr<ServerEventRuleActionsStorage> storage_;
  std::string typeName_;
};
