#include "console/wizards/validators/wizard_page_validator.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/validators/wizard_message_descriptor.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

WizardPageValidator::WizardPageValidator() : messageBox_(new WizardMessageDescriptor()) {}
WizardPageValidator::~WizardPageValidator() = default;

bool WizardPageValidator::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  errorMessageKey_ = element.GetAttribute("errorMessage", "");
  errorMessageExpression_ = element.GetAttribute("errorMessageExpression", "");
  descriptionKey_ = element.GetAttribute("description", "");
  validateParamName_ = element.GetAttribute("validateParamName", "");
  allowContinue_ = element.GetAttributeBool("allowContinue", false);
  messageType_ = EqualsIgnoringCase(element.GetAttribute("messageType", ""), "complex") ? 1 : 0;
  const xml::XmlElement formatter = FirstChildNamed(element, "messageFormatter", false);
  if (formatter.IsValid()) messageFormatter_.Load(formatter);
  const xml::XmlElement messageBox = FirstChildNamed(element, "messageBox", false);
  if (messageBox.IsValid()) messageBox_->Load(messageBox);
  return true;
}

void WizardPageValidator::ShowMessageBox(IWizardExecutionController* controller) {
  if (controller == nullptr || messageBox_.Get() == nullptr) return;
  messageBox_->Show(*controller);
}

bool WizardPageValidator::HasMessageBox() const {
  return messageBox_.Get() != nullptr && messageBox_->IsDefined();
}

void WizardPageValidator::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  if (!errorMessageKey_.empty()) errorMessageText_ = provider->GetText(errorMessageKey_);
  if (!descriptionKey_.empty()) descriptionText_ = provider->GetText(descriptionKey_);
  if (HasMessageBox()) messageBox_->Localize(provider);
}

std::string WizardPageValidator::FormatErrorMessage(IWizardExecutionContext* context) const {
  std::string fromExpression = ErrorExpressionText(context);
  if (!fromExpression.empty()) return fromExpression;
  const std::string text = ErrorMessageText(context);
  return messageFormatter_.Format(text, context);
}

std::string WizardPageValidator::ErrorExpressionText(IWizardExecutionContext* context) const {
  return errorMessageExpression_.empty() ? std::string()
                                         : Expression(errorMessageExpression_).Evaluate(context);
}

std::string WizardPageValidator::ErrorMessageText(IWizardExecutionContext* context) const {
  if (!errorMessageText_.empty() || errorMessageKey_.empty()) return errorMessageText_;
  // A validator whose page was never localised still names its failure.
  const ILanguageDataProvider* language =
      context != nullptr ? context->GetLanguageDataProvider() : nullptr;
  return language != nullptr ? language->GetText(errorMessageKey_) : errorMessageKey_;
}

IWizardExecutionContext* WizardPageValidator::ContextOf(IWizardExecutionServices* services) {
  return services != nullptr ? services->GetExecutionContext() : nullptr;
}
