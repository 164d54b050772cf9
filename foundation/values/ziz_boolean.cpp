#include "foundation/values/ziz_boolean.h"

#include <optional>

#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/wizard_condition.h"

std::string ZIZBoolean::GetValueText() const {
  return TranslateValueText(value_ ? "IDS_BOOL_YES" : "IDS_BOOL_NO");
}

bool ZIZBoolean::CheckCondition(const IWizardCondition& condition,
                                IWizardExecutionContext& context) const {
  const std::optional<std::string> parameter = FirstParameter(condition, context);
  const bool equal = parameter && IsEqualToText(*parameter);
  switch (condition.GetFunction()) {
    case WizardConditionFunction::kEqual:
      return equal;
    case WizardConditionFunction::kNotEqual:
      return !equal;
    default:
      return false;
  }
}

bool ZIZBoolean::IsEqualToText(std::string_view text) const {
  return value_ == ParseBool(text, false);
}

void ZIZBoolean::SetValueText(std::string_view text) { value_ = ParseBool(text, false); }

bool ZIZBoolean::Save(const xml::XmlElement& element) const {
  WriteElementText(element, CommandText());
  return true;
}

bool ZIZBoolean::Load(const xml::XmlElement& element) {
  const std::optional<std::string> text = ReadableText(element);
  if (!text || text->empty()) return false;
  SetValueText(*text);
  return true;
}

void ZIZBoolean::WriteText(const xml::XmlElement& element) const {
  WriteElementText(element, CommandText());
}

std::string ZIZBoolean::GetText() const { return CommandText(); }

std::string ZIZThreeStateBoolean::GetValueText() const {
  return isSet_ ? ZIZBoolean::GetValueText() : std::string();
}

void ZIZThreeStateBoolean::SetValueText(std::string_view text) {
  ZIZBoolean::SetValueText(text);
  isSet_ = !text.empty();
}

std::string ZIZThreeStateBoolean::GetText() const {
  return isSet_ ? CommandText() : std::string();
}

ZIZThreeStateBoolean& ZIZThreeStateBoolean::operator=(bool value) {
  SetValue(value);
  isSet_ = true;
  return *this;
}
