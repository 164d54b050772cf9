#include "console/wizards/validators/wizard_page_compare_validator.h"

#include <algorithm>
#include <cctype>

#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_parser.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "foundation/text/number_text.h"
#include "foundation/values/wizard_condition.h"
#include "foundation/xml/element.h"

namespace {

using Function = WizardConditionFunction;

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

WizardPageCompareValidator::WizardPageCompareValidator()
    : function_(static_cast<int>(Function::kEqual)) {}
WizardPageCompareValidator::~WizardPageCompareValidator() = default;

bool WizardPageCompareValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  function_ = ParseConditionOperator(element.GetAttribute("function", "Equal"));
  param1_ = SharedPtr<Expression>(new Expression(element.GetAttribute("param1", "")));
  param2_ = SharedPtr<Expression>(new Expression(element.GetAttribute("param2", "")));
  return true;
}

bool WizardPageCompareValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                          std::string& message, std::string&) {
  if (GetValidateParamName().empty()) return true;
  IWizardExecutionContext* context = ContextOf(services);
  const std::string value =
      context != nullptr ? context->GetParameterValue(GetValidateParamName()) : std::string();
  const std::string first = param1_.Get() != nullptr ? param1_->Evaluate(context) : std::string();
  const std::string second = param2_.Get() != nullptr ? param2_->Evaluate(context) : std::string();
  if (Holds(value, first, second)) return true;
  message = FormatErrorMessage(context);
  return false;
}

bool WizardPageCompareValidator::Holds(const std::string& value, const std::string& first,
                                       const std::string& second) const {
  const auto number = [](const std::string& text) { return StrToUInt64(text); };
  switch (static_cast<Function>(function_)) {
    case Function::kEqual:
      return value == first;
    case Function::kNotEqual:
      return value != first;
    case Function::kMore:
      return number(value) > number(first);
    case Function::kMoreAndEqual:
      return number(value) >= number(first);
    case Function::kLess:
      return number(value) < number(first);
    case Function::kBetween:
      return number(first) <= number(value) && number(value) <= number(second);
    case Function::kEmpty:
      return value.empty();
    case Function::kNotEmpty:
      return !value.empty();
    case Function::kContain:
      return value.find(first) != std::string::npos;
    case Function::kContainNoCase:
      return Lowered(value).find(Lowered(first)) != std::string::npos;
    case Function::kNotContain:
      return value.find(first) == std::string::npos;
    default:
      return true;
  }
}
