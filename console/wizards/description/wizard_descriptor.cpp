#include "console/wizards/description/wizard_descriptor.h"

#include "foundation/xml/element.h"

bool WizardDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  deviceType_ = element.GetAttribute("deviceType", "");
  defaultHelpId_ = element.GetAttribute("defaultHelpID", "");
  loaded_ = true;
  return true;
}
