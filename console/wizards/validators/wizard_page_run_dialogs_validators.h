#pragma once

#include <string>

#include "console/wizards/validators/wizard_page_validator.h"

class IExpression;

// `runDialogsValidators`: checks the values a described dialog ("dlgName") would check, without
// showing it. When they fail the user is told and may choose to edit them in the dialog; the
// validator fails either way, silently, since the user has seen the message. A name without a
// dialog passes. User-interface thread.
class WizardPageRunDialogsValidators : public WizardPageValidator {
 public:
  // The buttons of the failure's question.
  static constexpr int kOkButton = 30;
  static constexpr int kEditButton = 31;

  WizardPageRunDialogsValidators();
  ~WizardPageRunDialogsValidators() override;
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;

 private:
  SharedPtr<IExpression> dialogName_;
};
