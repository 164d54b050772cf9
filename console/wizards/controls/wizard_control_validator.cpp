#include "console/wizards/controls/wizard_control_validator.h"

#include <functional>
#include <map>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/wizard_control_range_validator.h"
#include "console/wizards/controls/wizard_control_regexp_validator.h"
#include "console/wizards/controls/wizard_control_required_validator.h"
#include "console/wizards/controls/wizard_control_text_validator.h"
#include "foundation/xml/element.h"

bool WizardControlValidator::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  errorMessage_ = element.GetAttribute("errorMessage", "");
  id_ = element.GetAttribute("id", "");
  return true;
}

void WizardControlValidator::Localize(const ILanguageDataProvider* provider) {
  if (errorMessage_.empty()) {
    message_.clear();
    return;
  }
  message_ = provider != nullptr && !useGlobalLocalizer_
                 ? provider->GetText(errorMessage_)
                 : GetLocalizationManager().GetText(errorMessage_);
}

namespace {

using ValidatorMaker = std::function<WizardControlValidator*()>;

// The validators by element name, one row each.
const std::map<std::string, ValidatorMaker>& ControlValidatorMakers() {
  static const std::map<std::string, ValidatorMaker> makers = {
      {"rangeValidator", [] { return new WizardControlRangeValidator(); }},
      {"regExpValidator", [] { return new WizardControlRegExpValidator(); }},
      {"requiredValidator", [] { return new WizardControlRequiredValidator(); }},
      {"textValidator", [] { return new WizardControlTextValidator(); }},
  };
  return makers;
}

}  // namespace

SharedPtr<WizardControlValidator> CreateWizardControlValidator(const std::string& name) {
  const auto& makers = ControlValidatorMakers();
  auto found = makers.find(name);
  return found == makers.end() ? SharedPtr<WizardControlValidator>()
                               : SharedPtr<WizardControlValidator>(found->second());
}
