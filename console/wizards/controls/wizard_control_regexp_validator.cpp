/*
 * Finds the edit through a dynamic_cast, so a missing window or one of another kind yields null
 * and passes.
 */
#include "console/wizards/controls/wizard_control_regexp_validator.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/controls/edit.h"

bool WizardControlRegExpValidator::Validate(WizardPageControl& control) {
  const auto* edit = dynamic_cast<const ui::Edit*>(control.GetControlWindow());
  return edit == nullptr || edit->MatchesPattern();
}
