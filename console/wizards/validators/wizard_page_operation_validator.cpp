#include "console/wizards/validators/wizard_page_operation_validator.h"

#include "console/controller/operations/console_operation.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "foundation/xml/element.h"

WizardPageOperationValidator::WizardPageOperationValidator()
    : operation_(new WizardPageOperation()) {}
WizardPageOperationValidator::~WizardPageOperationValidator() = default;

bool WizardPageOperationValidator::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  WizardPageValidator::Load(element);
  return operation_->Load(element);
}

bool WizardPageOperationValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                            std::string& message, std::string&) {
  OperationExecutionResult result;
  operation_->Execute(services, &result);
  if (result.GetResultCode() == WizardPageOperation::kCompleted) return true;
  message = result.GetMessage();
  return false;
}
