#include "console/wizards/description/wizard_page_descriptor.h"

#include "console/controller/operations/operation.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/conditions/wizard_page_condition.h"
#include "console/wizards/controls/wizard_control_lists.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/description/wizard_page_callback.h"
#include "console/wizards/description/wizard_page_parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

WizardPageDescriptor::WizardPageDescriptor()
    : controls_(new Controls()),
      validators_(new Validators()),
      callbacks_(new Callbacks()),
      inParameters_(new WizardPageParametersCollection()),
      outParameters_(new WizardPageParametersCollection()),
      nextStepConditions_(new Conditions()),
      activateConditions_(new Conditions()) {}

WizardPageDescriptor::~WizardPageDescriptor() = default;

bool WizardPageDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  loaded_ = true;
  name_ = element.GetAttribute("name", "");
  className_ = element.GetAttribute("className", "");
  titleId_ = element.GetAttribute("titleID", "");
  headerId_ = element.GetAttribute("headerID", "");
  subHeaderId_ = element.GetAttribute("subHeaderID", "");
  helpId_ = element.GetAttribute("helpID", "");
  nextButtonId_ = element.GetAttribute("nextButtonID", "");
  finishButtonId_ = element.GetAttribute("finishButtonID", "");

  const xml::XmlElement validators = FirstChildNamed(element, "validators", false);
  if (validators.IsValid()) {
    validators_->clear();
    ReadValidatorConditions(validators, *validators_);
  }
  const xml::XmlElement callbacks = FirstChildNamed(element, "callbacks", false);
  if (callbacks.IsValid()) {
    callbacks_->clear();
    ForEachChildNamed(callbacks, "callback", false, [this](const xml::XmlElement& child) {
      SharedPtr<WizardPageCallback> callback(new WizardPageCallback());
      callback->Load(child);
      callbacks_->push_back(callback);
    });
  }
  LoadConditions(FirstChildNamed(element, "onNextStep", false), true, *nextStepConditions_);
  LoadConditions(FirstChildNamed(element, "onActivate", false), false, *activateConditions_);
  const xml::XmlElement controls = FirstChildNamed(element, "controls", false);
  if (controls.IsValid()) {
    controls_->clear();
    ReadWizardControls(controls, *controls_);
  }
  const xml::XmlElement parameters = FirstChildNamed(element, "parameters", false);
  if (parameters.IsValid()) {
    outParameters_->Load(FirstChildNamed(parameters, "out", false));
    inParameters_->Load(FirstChildNamed(parameters, "in", false));
  }
  return true;
}

void WizardPageDescriptor::LoadConditions(const xml::XmlElement& list, bool nextStep,
                                          Conditions& conditions) {
  ForEachChildElement(list, [nextStep, &conditions](const xml::XmlElement& child) {
    const bool isIf = EqualsIgnoringCase(child.GetName(), "if");
    // "onNextStep" holds only `do` and `if`; "onActivate" takes any other element as an
    // unconditional entry.
    if (nextStep && !isIf && !EqualsIgnoringCase(child.GetName(), "do")) return;
    SharedPtr<WizardPageCondition> condition(isIf ? new WizardPageCondition()
                                                  : new WizardPageConditionEmpty());
    condition->Load(child);
    conditions.push_back(condition);
  });
}

void WizardPageDescriptor::CloneControlsInto(Controls& controls) const {
  CloneWizardControls(*controls_, controls);
}

void WizardPageDescriptor::CollectParameterNames(std::vector<std::string>& names,
                                                 bool exportedOnly) const {
  for (const auto& control : *controls_) {
    if (exportedOnly && (control->IsLocal() || !control->IsActual())) continue;
    names.push_back(control->GetParameterName());
  }
}

void WizardPageDescriptor::AddValidator(const SharedPtr<WizardValidatorCondition>& condition) {
  validators_->push_back(condition);
}
