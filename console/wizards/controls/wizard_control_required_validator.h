#pragma once

#include "console/wizards/controls/wizard_control_validator.h"

// "requiredValidator": refuses a control whose value is empty (an empty text, a number 0, an
// unset three-state boolean, the nothing value); a control without a value passes.
class WizardControlRequiredValidator : public WizardControlValidator {
 public:
  bool Validate(WizardPageControl& control) override;
};
