#pragma once

#include <string>

#include "console/wizards/pages/wizard_step_result.h"
#include "console/wizards/validators/wizard_message_descriptor.h"
#include "console/wizards/validators/wizard_page_validator.h"

// A `messageBox` among a page's validators: a question asked when the page is left. It always
// fails without a message, so the page shows its box; the pressed button's value goes into the
// result parameter, and the button decides whether the page may be left (its allowContinue,
// then its own validators). The element's own "allowContinue" has no effect. The flag stays
// from one box to the next question of the page. User-interface thread.
class WizardMessageBox : public WizardPageValidator {
 public:
  WizardMessageBox();
  ~WizardMessageBox() override;

  // The validator's attributes, then the box's from the same element.
  bool Load(const xml::XmlElement& element) override;
  bool Validate(IWizardPage*, IWizardExecutionServices*, std::string&, std::string&) override {
    return false;
  }
  // Shows the box with the icon of its message type and its verification check box; the box
  // is shown also when its description is not complete.
  void ShowMessageBox(IWizardExecutionController* controller) override;
  bool HasMessageBox() const override { return true; }
  bool IsContinueAllowed() const override { return continueAllowed_; }
  // The box's buttons, when a provider is given and the box is defined.
  void Localize(const ILanguageDataProvider* provider) override;

  // The button's validators as the page runs its own, against the wizard's active page.
  WizardStepResult RunButtonValidators(IWizardExecutionController* controller,
                                       const MessageButtonDescription::Validators* validators);
  const WizardMessageDescriptor& GetDescriptor() const { return *descriptor_; }

 private:
  SharedPtr<WizardMessageDescriptor> descriptor_;
  bool continueAllowed_ = false;
};
