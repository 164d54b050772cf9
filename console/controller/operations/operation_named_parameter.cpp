/*
 * Reads one parameter from its element and settles where its value comes from: an expression, a
 * named source or, failing both, its own name.
 */
#include "console/controller/operations/operation_named_parameter.h"

#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/element.h"

bool OperationNamedParameter::Load(const xml::XmlElement& element) {
  name_ = element.GetAttribute("name", "");
  valueFrom_ = element.GetAttribute("valueFrom", "");
  alwaysActual_ = element.GetAttributeBool("alwaysActual", false);
  std::string source = element.GetAttribute("defaultValue", "");
  // An absent and an empty "defaultValue" look alike here; both fall back to the element's text.
  if (source.empty()) source = element.GetOwnText();
  if (!source.empty()) expression_.Reset(new Expression(source));
  if (valueFrom_.empty() && expression_.Get() == nullptr) valueFrom_ = name_;
  return IsValid();
}

std::string OperationNamedParameter::GetConstantText() const {
  // Evaluate below gets a null context, so only constant expressions may pass.
  if (expression_.Get() == nullptr || !expression_->IsConstant()) return {};
  return expression_->Evaluate(nullptr, &GetLocalizationManager());
}
