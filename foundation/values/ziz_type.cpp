#include "foundation/values/ziz_type.h"

#include "foundation/values/wizard_condition.h"
#include "foundation/xml/element.h"

std::optional<std::string> ZIZType::FirstParameter(const IWizardCondition& condition,
                                                   IWizardExecutionContext& context) {
  if (condition.GetParamCount() <= 0) return std::nullopt;
  return condition.EvaluateParam(0, context);
}

std::optional<std::string> ZIZType::ReadableText(const xml::XmlElement& element) {
  if (!element.IsValid()) return std::nullopt;
  std::string text;
  if (!element.GetText(text)) return std::nullopt;
  return text;
}

void ZIZType::WriteElementText(const xml::XmlElement& element, std::string_view text) {
  xml::XmlElement target = element;
  target.SetText(text);
}
