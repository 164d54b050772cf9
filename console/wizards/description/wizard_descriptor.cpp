#include "console/wizards/description/wizard_descriptor.h"

#include <exception>

#include "console/plugins/expressions/description_reading.h"
#include "console/services/log_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr size_t kLoggedReasonLength = 256;

}  // namespace

WizardDescriptor::WizardDescriptor() : beforeAddValidators_(new Validators()) {}
WizardDescriptor::~WizardDescriptor() = default;

bool WizardDescriptor::Load(const xml::XmlElement& element) {
  loaded_ = false;
  if (!element.IsValid()) return false;
  try {
    name_ = element.GetAttribute("name", "");
    deviceType_ = element.GetAttribute("deviceType", "");
    defaultHelpId_ = element.GetAttribute("defaultHelpID", "");
    const xml::XmlElement beforeAdd = FirstChildNamed(element, "onWizardBeforeAddDevice", false);
    const xml::XmlElement validators = FirstChildNamed(beforeAdd, "validators", false);
    ReadValidatorConditions(validators, *beforeAddValidators_);
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "Failed to load wizard %s. %s", name_.c_str(),
                             std::string(error.what()).substr(0, kLoggedReasonLength).c_str());
    return false;
  }
  loaded_ = true;
  return true;
}

void WizardDescriptor::Localize(const ILanguageDataProvider* provider) {
  for (const auto& condition : *beforeAddValidators_) condition->Localize(provider);
}
