/*
 * Reads a wizard command's name, description and parameters from XML; the untranslated description
 * is kept beside its translation, so it can be translated again.
 */
#include "console/wizards/commands/wizard_command_descriptor.h"

#include "console/plugins/expressions/description_reading.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"

WizardCommandDescriptor::WizardCommandDescriptor() : parameters_(new Parameters()) {}
WizardCommandDescriptor::~WizardCommandDescriptor() = default;

// An invalid element is refused before any member is touched.
bool WizardCommandDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  description_ = element.GetAttribute("description", "");
  const xml::XmlElement params = FirstChildNamed(element, "params", false);
  ForEachChildNamed(params, "param", false, [this](const xml::XmlElement& child) {
    SharedPtr<OperationNamedParameter> parameter(new OperationNamedParameter());
    // Keyed by the parameter's own name, which exists only after its Load succeeded.
    if (parameter->Load(child)) parameters_->SetValue(parameter->GetName(), parameter);
  });
  return true;
}

void WizardCommandDescriptor::Localize(const ILanguageDataProvider* provider) {
  // Without a provider the last translation stays.
  if (provider != nullptr) localizedDescription_ = provider->GetText(description_);
}
