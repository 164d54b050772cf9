#include "foundation/values/ziz_numeric.h"

#include "foundation/text/number_text.h"
#include "foundation/values/wizard_condition.h"
#include "foundation/xml/element.h"

ZIZNumeric::ZIZNumeric(int64_t value, Profile profile) : profile_(profile) { SetValue(value); }

ZIZNumeric::ZIZNumeric(std::string_view text, Profile profile)
    : profile_(profile), value_(StrToInt(text, 0)) {}

void ZIZNumeric::SetValue(int64_t value) {
  value_ = profile_ == Profile::kAutomation ? static_cast<int32_t>(value) : value;
}

std::string ZIZNumeric::GetValueText() const { return Int64ToString(value_); }

bool ZIZNumeric::CheckCondition(const IWizardCondition& condition,
                                IWizardExecutionContext& context) const {
  const int64_t parameter = StrToInt(FirstParameter(condition, context).value_or(""), 0);
  switch (condition.GetFunction()) {
    case WizardConditionFunction::kEqual:
      return value_ == parameter;
    case WizardConditionFunction::kNotEqual:
      return value_ != parameter;
    case WizardConditionFunction::kMore:
      return value_ > parameter;
    case WizardConditionFunction::kLess:
      return value_ < parameter;
    default:
      return false;
  }
}

bool ZIZNumeric::IsEqualToText(std::string_view text) const {
  return static_cast<int64_t>(StrToInt(text, 0)) == value_;
}

void ZIZNumeric::SetValueText(std::string_view text) {
  SetValue(profile_ == Profile::kAutomation ? StrToInt(text, 0) : StrToInt64(text, 0));
}

bool ZIZNumeric::Save(const xml::XmlElement& element) const {
  WriteElementText(element, GetValueText());
  return true;
}

bool ZIZNumeric::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  if (profile_ == Profile::kAutomation) {
    int32_t value = 0;
    if (!element.GetTextInt(value)) return false;
    value_ = value;
    return true;
  }
  return element.GetTextInt64(value_);
}

void ZIZNumeric::WriteText(const xml::XmlElement& element) const {
  WriteElementText(element, GetValueText());
}
