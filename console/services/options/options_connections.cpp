#include "console/services/options/options_connections.h"

#include <cstdlib>

#include "console/model/connections_groups_manager.h"
#include "console/services/options/option_attributes.h"
#include "foundation/security/installation_settings.h"
#include "foundation/xml/element.h"

namespace {

constexpr char kPasswordVariable[] = "LUMIVANE_CONTROL_PASSWORD";

std::optional<std::string> HandedPassword() {
  const char* handed = std::getenv(kPasswordVariable);
  if (handed == nullptr || *handed == '\0') return std::nullopt;
  return handed;
}

}  // namespace

OptionsConnections::OptionsConnections() {
  const InstallationSettings settings = GetInstallationSettings();
  handedPassword_ = HandedPassword();
  installationPassword_ = handedPassword_.value_or(settings.Get("DefaultConnectionPassword").value_or(""));
  applianceLoginName_ = settings.Get("ApplianceLoginName").value_or("root");
  appliancePassword_ = settings.Get("ApplianceLoginPassword");
  defaultPassword_.Set(installationPassword_);
}

const std::string& OptionsConnections::GetDefaultPassword() const {
  return defaultPassword_.IsUnreadable() ? installationPassword_ : defaultPassword_.Get();
}

const std::string& OptionsConnections::GetApplianceLoginPassword() const {
  return appliancePassword_ ? *appliancePassword_ : GetDefaultPassword();
}

bool OptionsConnections::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  defaultLoginName_ = element.GetAttribute("DefaultLoginName", "");
  if (handedPassword_) {
    defaultPassword_.Set(*handedPassword_);
  } else if (element.HasAttribute("DefaultPassword")) {
    defaultPassword_.LoadStored(element.GetAttribute("DefaultPassword", ""),
                                SavedSecret::OlderForm::kZeroBWhenShaped);
  } else {
    defaultPassword_.Set(installationPassword_);
  }
  GetConnectionsStorage().Load(element);
  return true;
}

bool OptionsConnections::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (section.IsValid()) {
    SetTextAttribute(section, "DefaultLoginName", defaultLoginName_);
    SetTextAttribute(section, "DefaultPassword", defaultPassword_.GetStoredText());
    GetConnectionsStorage().Save(section);
  }
  if (!parent.IsValid()) return true;
  xml::XmlElement owner = parent;
  GetConnectionsGroupsManager().SaveServerGroups(
      owner.AppendChild(ConnectionsGroupsManager::kServerGroupsElement));
  GetConnectionsGroupsManager().SaveTargetGroups(
      owner.AppendChild(ConnectionsGroupsManager::kTargetGroupsElement));
  return true;
}
