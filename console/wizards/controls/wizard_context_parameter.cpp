/*
 * Forwards its calls to the one control it holds and keeps no copy of the value, so a read after
 * SetValue gives what the control made of the text. The pointer is used without a check, so it
 * must hold a control.
 */
#include "console/wizards/controls/wizard_context_parameter.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_type.h"

WizardContextParameter::WizardContextParameter(const SharedPtr<WizardPageControl>& control)
    : control_(control) {}

// Defined here because the header only forward-declares WizardPageControl, while this file sees
// the whole type.
WizardContextParameter::~WizardContextParameter() = default;

std::string WizardContextParameter::GetName() const { return control_->GetParameterName(); }

ZIZType* WizardContextParameter::GetValueObject() const { return control_->GetValueObject(); }

std::string WizardContextParameter::GetValueText() const {
  const ZIZType* value = GetValueObject();
  return value != nullptr ? value->GetText() : std::string();
}

void WizardContextParameter::SetValue(const std::string& text) { control_->SetValue(text); }

bool WizardContextParameter::IsActual() const { return control_->IsActual(); }

bool WizardContextParameter::IsExported() const { return !control_->IsLocal(); }

// The control fills a string that starts empty; one that leaves it alone yields an empty text.
std::string WizardContextParameter::GetDisplayText() const {
  std::string text;
  control_->GetDisplayText(text);
  return text;
}

std::string WizardContextParameter::GetCaption() const { return control_->GetParamCaption(); }

std::string WizardContextParameter::GetSummaryGroupId() const {
  return control_->GetSummaryGroupId();
}
