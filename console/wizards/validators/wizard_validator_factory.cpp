#include <functional>

#include "console/wizards/validators/wizard_message_box.h"
#include "console/wizards/validators/wizard_page_compare_validator.h"
#include "console/wizards/validators/wizard_page_operation_validator.h"
#include "console/wizards/validators/wizard_page_run_dialogs_validators.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/text_compare.h"

namespace {

struct ValidatorMaker {
  const char* name;
  std::function<WizardPageValidator*()> make;
};

// The validators by element name, in the order names are matched. The server, file, local,
// pool, plug-in and asynchronous validators join the table as they are built; until then their
// elements are skipped like any name that is no validator's.
const ValidatorMaker kValidatorMakers[] = {
    {"messageBox", [] { return new WizardMessageBox(); }},
    {"do", [] { return new WizardPageOperationValidator(); }},
    {"compareValidator", [] { return new WizardPageCompareValidator(); }},
    {"runDialogsValidators", [] { return new WizardPageRunDialogsValidators(); }},
};

}  // namespace

SharedPtr<WizardPageValidator> CreateWizardValidator(const std::string& name) {
  for (const ValidatorMaker& maker : kValidatorMakers) {
    if (EqualsIgnoringCase(name, maker.name)) return SharedPtr<WizardPageValidator>(maker.make());
  }
  return {};
}
