#include "console/wizards/validators/wizard_page_validator.h"

SharedPtr<WizardPageValidator> CreateWizardValidator(const std::string&) { return {}; }
