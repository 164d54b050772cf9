#pragma once

#include "console/wizards/controls/wizard_control_validator.h"

// `regExpValidator` of a control's `validators`: an edit control with a regular-expression
// pattern (set by the control that owns it) must hold a text the whole pattern matches; a
// control without an edit window, or an edit without a pattern, passes. User-interface thread.
class WizardControlRegExpValidator : public WizardControlValidator {
 public:
  bool Validate(WizardPageControl& control) override;
};
