#include "console/services/options/options_connections.h"

#include "console/model/connections_groups_manager.h"
#include "console/services/options/option_attributes.h"
#include "foundation/security/installation_settings.h"
#include "foundation/xml/element.h"

OptionsConnections::OptionsConnections()
    : installationPassword_(
          GetInstallationSettings().Get("DefaultConnectionPassword").value_or("")) {
  defaultPassword_.Set(installationPassword_);
}

const std::string& OptionsConnections::GetDefaultPassword() const {
  return defaultPassword_.IsUnreadable() ? installationPassword_ : defaultPassword_.Get();
}

bool OptionsConnections::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  defaultLoginName_ = element.GetAttribute("DefaultLoginName", "");
  if (element.HasAttribute("DefaultPassword")) {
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
