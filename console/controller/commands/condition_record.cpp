#include "console/controller/commands/condition_record.h"

#include <atomic>
#include <stdexcept>

#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_parser.h"
#include "console/services/log_manager.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

bool NeverHolds(WizardConditionFunction function) {
  switch (function) {
    case WizardConditionFunction::kMoreAndEqual:
    case WizardConditionFunction::kBetween:
    case WizardConditionFunction::kContain:
    case WizardConditionFunction::kContainNoCase:
    case WizardConditionFunction::kNotContain:
      return true;
    default:
      return false;
  }
}

// One log line for the whole run, at the first description that uses such a function.
void NoteNeverHoldingFunction(const std::string& name) {
  static std::atomic<bool> noted{false};
  if (noted.exchange(true)) return;
  GetLogManager().LogInfo(
      "Wizard condition function \"%s\" is accepted but never holds (nor do MoreAndEqual, "
      "Between, Contain, ContainNoCase and NotContain)",
      name.c_str());
}

}  // namespace

ConditionTarget ParseConditionTarget(const std::string& text) {
  if (text.empty() || EqualsIgnoringCase(text, "TargetField")) return ConditionTarget::kTargetField;
  if (EqualsIgnoringCase(text, "TargetObject")) return ConditionTarget::kTargetObject;
  return ConditionTarget::kNoTarget;
}

ConditionRecord::ConditionRecord() = default;
ConditionRecord::~ConditionRecord() = default;

bool ConditionRecord::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  objectName_ = element.GetAttribute("objectName", "");
  objectType_ = ParseConditionTarget(element.GetAttribute("objectType", ""));
  const std::string functionName = element.GetAttribute("function", "");
  function_ = static_cast<Function>(ParseConditionOperator(functionName));
  if (NeverHolds(function_)) NoteNeverHoldingFunction(functionName);
  for (const char* attribute : {"param1", "param2", "param3", "param4"}) {
    const std::string text = element.GetAttribute(attribute, "");
    if (!text.empty()) parameters_.push_back(SharedPtr<IExpression>(new Expression(text)));
  }
  return true;
}

bool ConditionRecord::IsValid() const {
  return !(objectType_ == ConditionTarget::kTargetField && objectName_.empty());
}

std::string ConditionRecord::EvaluateParameter(int index, IWizardExecutionContext& context) const {
  if (index < 0 || index >= GetParametersCount()) {
    throw std::invalid_argument("condition parameter " + std::to_string(index) +
                                " is outside a list of " + std::to_string(GetParametersCount()));
  }
  return parameters_[static_cast<size_t>(index)]->Evaluate(&context);
}
