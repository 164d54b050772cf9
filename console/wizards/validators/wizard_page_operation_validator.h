#pragma once

#include <string>

#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/memory/shared_ptr.h"

class IWizardExecutionServices;
class IWizardPage;
class WizardPageOperation;

// A `do` among a page's validators: the page operation runs when the page is left, against the
// page its target names ("page.control"); it passes when the operation ran. A failed operation
// sets no message, so the page stays silently unless the validator has a message box or allows
// continuing. User-interface thread.
class WizardPageOperationValidator : public WizardPageValidator {
 public:
  WizardPageOperationValidator();
  ~WizardPageOperationValidator() override;

  // The validator's attributes, then the operation's, from the same element.
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

  const SharedPtr<WizardPageOperation>& GetOperation() const { return operation_; }

 private:
  SharedPtr<WizardPageOperation> operation_;
};
