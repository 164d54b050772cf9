#pragma once

#include "console/model/events/rules/server_event_rule_action_plugin.h"

// The action that appends each matching event's line to a text file on the server.
class ServerEventRuleActionTEXTFILEPlugin : public ServerEventRuleActionPlugin {
 public:
  static constexpr int32_t kIconId = 407;
  static ui::Image LoadTypeIcon() { return LoadActionKindIcon(kIconId); }
  static const char* TypeName() { return "textfile"; }
  static const char* DisplayNameKey() { return "IDS_EVENT_RULE_TEXTFILE_ACTION_NAME"; }
  // The kind's one descriptor, "filename", made once for the process.
  static const ServerEventRuleActionPropertyDescriptors& ListPropertyDescriptors();

  bool Load(const xml::XmlElement& element) override;
  void GetPropertyNames(std::vector<std::string>& names) const override;
  SharedPtr<ServerEventRuleActionPropertyDescriptor> GetPropertyDescriptor(
      const std::string& name) const override;
  std::string GetPropertyValue(const std::string& name) const override;
  void SetPropertyValue(const std::string& name, const std::string& value) override;
  bool IsValid() const override { return !fileName_.empty(); }
  bool IsDisplayNameKey() const override { return true; }
  std::string GetDisplayName() const override { return DisplayNameKey(); }
  int32_t GetIconId() const override { return kIconId; }
  void GetDescriptionMarkup(std::string& markup, const ILanguageDataProvider* phrases,
                            bool detailed) const override;
  int32_t GetDescriptionHeight(bool) const override { return 0; }
  void AddCommandParams(LVCommandBuilder& command) const override;
  std::string GetTypeName() const override { return TypeName(); }
  ServerEventRuleActionPlugin* Clone() const override {
    return new ServerEventRuleActionTEXTFILEPlugin(*this);
  }

  const std::string& GetFileName() const { return fileName_; }

 private:
  std::string fileName_;
};
