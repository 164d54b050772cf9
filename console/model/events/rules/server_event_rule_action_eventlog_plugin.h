#pragma once

#include "console/model/events/rules/server_event_rule_action_plugin.h"

// The action that adds each matching event to the server's system log; it has no settings.
class ServerEventRuleActionEventlogPlugin : public ServerEventRuleActionPlugin {
 public:
  static constexpr int32_t kIconId = 405;
  static ui::Image LoadTypeIcon() { return LoadActionKindIcon(kIconId); }
  static const char* TypeName() { return "eventlog"; }
  static const char* DisplayNameKey() { return "IDS_EVENT_RULE_SYSTEM_LOG_ACTION_NAME"; }
  static const ServerEventRuleActionPropertyDescriptors& ListPropertyDescriptors() {
    static const ServerEventRuleActionPropertyDescriptors none;
    return none;
  }

  bool Load(const xml::XmlElement&) override { return true; }
  void GetPropertyNames(std::vector<std::string>& names) const override { names.clear(); }
  SharedPtr<ServerEventRuleActionPropertyDescriptor> GetPropertyDescriptor(
      const std::string&) const override {
    return {};
  }
  std::string GetPropertyValue(const std::string&) const override { return {}; }
  void SetPropertyValue(const std::string&, const std::string&) override {}
  bool IsValid() const override { return true; }
  bool IsDisplayNameKey() const override { return true; }
  std::string GetDisplayName() const override { return DisplayNameKey(); }
  int32_t GetIconId() const override { return kIconId; }
  void GetDescriptionMarkup(std::string& markup, const ILanguageDataProvider*,
                            bool) const override {
    markup.clear();
  }
  int32_t GetDescriptionHeight(bool) const override { return 0; }
  void AddCommandParams(LVCommandBuilder&) const override {}
  std::string GetTypeName() const override { return TypeName(); }
  ServerEventRuleActionPlugin* Clone() const override {
    return new ServerEventRuleActionEventlogPlugin(*this);
  }
};
