#include "console/wizards/expressions/value_items.h"

#include "console/controller/operations/wizard_execution_context.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/parameters.h"

std::string ExpressionItemLocalizedText::Evaluate(IWizardExecutionContext*,
                                                  const ILanguageDataProvider* provider) const {
  return provider != nullptr ? provider->GetText(GetText()) : GetText();
}

std::string ExpressionItemFieldValue::Evaluate(IWizardExecutionContext* context,
                                               const ILanguageDataProvider*) const {
  return context != nullptr ? context->GetParameterValue(GetText()) : GetText();
}

std::string DeviceExpressionItemPropertyValue::Evaluate(const IParameters* device) const {
  return device != nullptr ? device->GetParameter(GetText()) : GetText();
}
