#include "console/services/options/options_connections.h"

#include "console/services/options/option_attributes.h"
#include "foundation/crypto/base64_0b.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "foundation/xml/element.h"

OptionsConnections::OptionsConnections()
    : installationPassword_(
          GetInstallationSettings().Get("DefaultConnectionPassword").value_or("")),
      defaultPassword_(installationPassword_) {}

bool OptionsConnections::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  defaultLoginName_ = element.GetAttribute("DefaultLoginName", "");
  passwordAsRead_.reset();
  passwordUsable_ = true;
  defaultPassword_ = installationPassword_;
  if (!element.HasAttribute("DefaultPassword")) return true;

  const std::string text = element.GetAttribute("DefaultPassword", "");
  passwordAsRead_ = text;
  if (!IsBase64Value0b(text)) {
    defaultPassword_ = text;
    return true;
  }
  const std::string password =
      DecryptStoredPassword(text, GetStoredPasswordPassPhrase(StoredPasswordKind::kConnection));
  if (password.empty()) {
    passwordUsable_ = false;
  } else {
    defaultPassword_ = password;
  }
  return true;
}

bool OptionsConnections::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (section.IsValid()) {
    SetTextAttribute(section, "DefaultLoginName", defaultLoginName_);
    std::string stored;
    if (passwordUsable_) {
      stored = EncryptStoredPassword(
          defaultPassword_, GetStoredPasswordPassPhrase(StoredPasswordKind::kConnection));
    }
    if (!stored.empty() || (passwordUsable_ && defaultPassword_.empty())) {
      SetTextAttribute(section, "DefaultPassword", stored);
    } else if (passwordAsRead_) {
      SetTextAttribute(section, "DefaultPassword", *passwordAsRead_);
    }
  }
  if (parent.IsValid()) {
    xml::XmlElement target = parent;
    target.AppendChild("connectionsGroups");
    target.AppendChild("targetGroups");
  }
  return true;
}
