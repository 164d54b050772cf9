/*
 * Leaves the test to the value object, so what counts as empty follows the value's type, not the
 * window's text.
 */
#include "console/wizards/controls/wizard_control_required_validator.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_type.h"

bool WizardControlRequiredValidator::Validate(WizardPageControl& control) {
  const ZIZType* value = control.GetValueObject();
  return value == nullptr || !value->IsEmpty();
}
