#pragma once

#include "console/model/events/rules/server_event_rule_action_plugin.h"
#include <string>
#include <utility>
#include <vector>

#include "foundation/values/ziz_port_number.h"

// The action that sends each matching event by e-mail through an SMTP server. A new one sends
// to port 25 with the subject "Event notification". The mail server's login is a yes/no setting
// over the login name and password; the server lists the password as stars, so a password still
// as listed is the server's own, which a changed rule takes over from the rule it replaces
// (KeepsListedPassword). Settings of the rule that the console has no row for are kept and sent
// again as they came.
class ServerEventRuleActionEMAILPlugin : public ServerEventRuleActionPlugin {
 public:
  static constexpr int32_t kIconId = 403;
  static ui::Image LoadTypeIcon() { return LoadActionKindIcon(kIconId); }
  static const char* TypeName() { return "smtp"; }
  static const char* DisplayNameKey() { return "IDS_EVENT_RULE_SMTP_ACTION_NAME"; }
  // The descriptors in display order, made once for the process: the five settings, then the
  // yes/no login with the login name and the password (a secret) under it.
  static const ServerEventRuleActionPropertyDescriptors& ListPropertyDescriptors();

  ServerEventRuleActionEMAILPlugin();

  bool Load(const xml::XmlElement& element) override;
  void GetPropertyNames(std::vector<std::string>& names) const override;
  SharedPtr<ServerEventRuleActionPropertyDescriptor> GetPropertyDescriptor(
      const std::string& name) const override;
  std::string GetPropertyValue(const std::string& name) const override;
  // The port only through its text, and only when it is 1 to 65535.
  void SetPropertyValue(const std::string& name, const std::string& value) override;
  bool IsValid() const override;
  bool IsDisplayNameKey() const override { return true; }
  std::string GetDisplayName() const override { return DisplayNameKey(); }
  int32_t GetIconId() const override { return kIconId; }
  void GetDescriptionMarkup(std::string& markup, const ILanguageDataProvider* phrases,
                            bool detailed) const override;
  int32_t GetDescriptionHeight(bool detailed) const override { return detailed ? 64 : 0; }
  void AddCommandParams(LVCommandBuilder& command) const override;
  std::string GetTypeName() const override { return TypeName(); }
  ServerEventRuleActionPlugin* Clone() const override {
    return new ServerEventRuleActionEMAILPlugin(*this);
  }

  const std::string& GetSmtpServer() const { return host_; }
  const ZIZPortNumber& GetSmtpPort() const { return port_; }
  const std::string& GetSubject() const { return subject_; }
  const std::string& GetSender() const { return sender_; }
  const std::string& GetRecipient() const { return recipient_; }
  // The login the mail is sent with; empty when it is sent without one.
  std::string GetLogin() const { return useLogin_ ? login_ : std::string(); }
  // Whether the rule logs on with the password the server keeps, which it listed as stars and
  // nobody changed: the command carries no password then, and a change names the old rule.
  bool KeepsListedPassword() const;

 private:
  // The setting that a property name (any case) stands for; null for another name.
  const std::string* TextSetting(const std::string& name) const;
  std::string* TextSetting(const std::string& name) {
    return const_cast<std::string*>(std::as_const(*this).TextSetting(name));
  }

  std::string host_;
  ZIZPortNumber port_;
  std::string recipient_;
  std::string sender_;
  std::string subject_;
  bool useLogin_ = false;
  std::string login_;
  std::string password_;
  std::string listedPassword_;  // the stars the server listed, empty for a rule it never listed
  std::vector<std::pair<std::string, std::string>> otherSettings_;  // as the server listed them
};
