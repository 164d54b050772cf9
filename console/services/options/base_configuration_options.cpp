#include "console/services/options/base_configuration_options.h"

#include "foundation/xml/element.h"

void BaseConfigurationOptions::EnsureDefaults() {
  if (initialised_) return;
  SetDefaults();
  initialised_ = true;
}

xml::XmlElement BaseConfigurationOptions::AppendSectionElement(
    const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return {};
  xml::XmlElement target = parent;
  return target.AppendChild(GetSectionName());
}
