#pragma once

#include <string>

#include "console/plugins/expressions/localizable_description.h"
#include "console/plugins/expressions/string_formatter.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IWizardExecutionContext;
class IWizardExecutionController;
class IWizardExecutionServices;
class IWizardPage;
class WizardMessageDescriptor;

// The base of the validators a page, a dialog, a message-box button or a device's creation runs
// before it may go on (the children of `validators` and of validator conditions). A failed
// check gives a message and details; the validator may carry a message box whose buttons write
// a value into the wizard's parameters, and says whether the user may go on anyway. Whether a
// failure keeps the page is decided by the loop that runs it. Read once with its description,
// shared by every page built from it and validated any number of times; it keeps no result
// between checks. User-interface thread.
class WizardPageValidator : public ISerializable, public ILocalizableDescription {
 public:
  WizardPageValidator();
  ~WizardPageValidator() override;
  WizardPageValidator(const WizardPageValidator&) = delete;
  WizardPageValidator& operator=(const WizardPageValidator&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // "errorMessage", "errorMessageExpression", "description", "validateParamName",
  // "allowContinue", "messageType" ("complex" any case is 1, anything else 0), and the children
  // "messageFormatter" and "messageBox". Nothing is read from an invalid element (false).
  // Subclasses call it first, then read their own attributes.
  bool Load(const xml::XmlElement& element) override;
  // True when the check passes; on failure `message` and `details` say why. `page` is the
  // page being left (may be null for a dialog), `services` the running wizard's.
  virtual bool Validate(IWizardPage* page, IWizardExecutionServices* services,
                        std::string& message, std::string& details) = 0;
  // Shows the validator's message box (see WizardMessageDescriptor::Show).
  virtual void ShowMessageBox(IWizardExecutionController* controller);
  // The message box is defined.
  virtual bool HasMessageBox() const;
  virtual bool IsContinueAllowed() const { return allowContinue_; }
  virtual void SetShowWaitDialog(bool show) { showWaitDialog_ = show; }
  // True for a request that has nothing to ask: the validator then passes without asking.
  virtual bool IsRequestEmpty() const { return false; }
  // Translates the error message and the description keys and, when it is defined, the
  // message box; nothing for a null provider.
  void Localize(const ILanguageDataProvider* provider) override;

  std::string GetDescription() const { return descriptionText_; }
  std::string GetErrorMessage() const { return errorMessageText_; }
  const std::string& GetValidateParamName() const { return validateParamName_; }
  bool IsShowWaitDialog() const { return showWaitDialog_; }
  int GetMessageType() const { return messageType_; }
  const SharedPtr<WizardMessageDescriptor>& GetMessageBox() const { return messageBox_; }

 protected:
  // The failure message: the error message expression's value when there is one, else the
  // error message (translated by the context's language when it was not localised) with the
  // message formatter's parameters filled in.
  std::string FormatErrorMessage(IWizardExecutionContext* context) const;
  // The error message expression's value; empty without one.
  std::string ErrorExpressionText(IWizardExecutionContext* context) const;
  // The error message alone: its localised text, else its key translated by the context's
  // language (the key itself without one).
  std::string ErrorMessageText(IWizardExecutionContext* context) const;
  // The execution context that `services` give; null without services.
  static IWizardExecutionContext* ContextOf(IWizardExecutionServices* services);

 private:
  std::string errorMessageText_;
  std::string errorMessageKey_;
  std::string errorMessageExpression_;
  std::string validateParamName_;
  std::string descriptionText_;
  std::string descriptionKey_;
  bool allowContinue_ = false;
  bool showWaitDialog_ = true;
  StringFormatter messageFormatter_;
  SharedPtr<WizardMessageDescriptor> messageBox_;
  int messageType_ = 0;
};

// A new validator for a validator element's name (any case); an empty pointer for a name that
// is no validator's (also "if" and "conditions"), which the caller skips. The element is not
// read: the caller loads the result.
SharedPtr<WizardPageValidator> CreateWizardValidator(const std::string& name);
