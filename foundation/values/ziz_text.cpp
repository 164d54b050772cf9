#include "foundation/values/ziz_text.h"

#include <algorithm>
#include <optional>

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/values/wizard_condition.h"

bool ZIZText::CheckCondition(const IWizardCondition& condition,
                             IWizardExecutionContext& context) const {
  std::string parameter = FirstParameter(condition, context).value_or("");
  const bool containment = parameter.find('*') != std::string::npos;
  if (containment) parameter.erase(std::remove(parameter.begin(), parameter.end(), '*'),
                                   parameter.end());
  const auto equal = [&] {
    return containment ? text_.find(parameter) != std::string::npos : IsEqualToText(parameter);
  };
  switch (condition.GetFunction()) {
    case WizardConditionFunction::kEqual:
      return equal();
    case WizardConditionFunction::kNotEqual:
      return !equal();
    case WizardConditionFunction::kMore:
      return StrToUInt64(text_) > StrToUInt64(parameter);
    case WizardConditionFunction::kLess:
      return StrToUInt64(text_) < StrToUInt64(parameter);
    case WizardConditionFunction::kEmpty:
      return IsEmpty();
    case WizardConditionFunction::kNotEmpty:
      return !IsEmpty();
    default:
      return false;
  }
}

bool ZIZText::IsEqualToText(std::string_view text) const {
  return caseSensitive_ ? text_ == text : EqualsIgnoringCase(text_, text);
}

bool ZIZText::Save(const xml::XmlElement& element) const {
  WriteElementText(element, text_);
  return true;
}

bool ZIZText::Load(const xml::XmlElement& element) {
  text_.clear();
  std::optional<std::string> text = ReadableText(element);
  if (!text) return false;
  text_ = std::move(*text);
  return true;
}

void ZIZText::WriteText(const xml::XmlElement& element) const { WriteElementText(element, text_); }
