#include "console/services/options/options_application.h"

#include <optional>
#include <string>

#include "console/model/lumivane_products_registry.h"
#include "console/services/log_manager.h"
#include "console/services/options/option_attributes.h"
#include "foundation/network/iqn_names.h"
#include "foundation/security/installation_settings.h"
#include "foundation/xml/element.h"
#include "platform/os/naming_authority.h"

bool OptionsApplication::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlElement lang = element.GetChild("lang");
  if (lang.IsValid()) language_ = lang.GetAttribute("name", "en-us");
  const xml::XmlElement brevisk = element.GetChild("brevisk");
  if (brevisk.IsValid()) {
    const int32_t timeout = GetIntAttribute(brevisk, "commandTimeout", 0);
    commandTimeout_ = timeout >= kMinCommandTimeout && timeout <= kMaxCommandTimeout
                          ? timeout
                          : kDefaultCommandTimeout;
  }
  GetLogManager().LogInfo("Brevisk command timeout set to '%d' ms", commandTimeout_);
  const xml::XmlElement replication = element.GetChild("allowReplicationManagerForRAM");
  if (replication.IsValid()) {
    replicationManagerForRam_ = replication.GetAttributeBool("value", false);
  }
  return true;
}

bool OptionsApplication::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (!section.IsValid()) return true;
  SetTextAttribute(section.AppendChild("lang"), "name", language_);
  SetUnsignedAttribute(section.AppendChild("brevisk"), "commandTimeout", commandTimeout_);
  SetFlagAttribute(section.AppendChild("allowReplicationManagerForRAM"), "value",
                   replicationManagerForRam_);
  return true;
}

void OptionsApplication::SetDefaults() {
  language_ = "en-us";
  supportAddress_ = GetInstallationSettings().Get("SupportAddress").value_or("");
  commandTimeout_ = kDefaultCommandTimeout;
  storageAliasPrefix_ = "Storage";
  l2CacheAliasPrefix_ = "L2Storage";
  tapeLibraryAliasPrefix_ = "VTL";
  targetNamePrefix_ = os::kIqnNamingAuthority;
  const std::optional<std::string> prefix = GetInstallationSettings().Get("TargetNamePrefix");
  if (prefix && !prefix->empty()) {
    // Made into names by a format: a "%" or any other character of no IQN stays out.
    if (IsValidIqn(*prefix) && prefix->back() != ':') {
      targetNamePrefix_ = *prefix;
    } else {
      GetLogManager().LogError(0, "OptionsApplication>>TargetNamePrefix '%s' is no IQN prefix; '%s' is used",
                               prefix->c_str(), os::kIqnNamingAuthority);
    }
  }
}

std::string OptionsApplication::GetSupportAddress() const {
  const auto cobranding = GetLumivaneProductsRegistry().GetCobrandingProduct();
  if (cobranding.Get() != nullptr && cobranding->IsValid()) return cobranding->GetSupportAddress();
  return supportAddress_;
}
