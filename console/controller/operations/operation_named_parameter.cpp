#include "console/controller/operations/operation_named_parameter.h"

#include "console/controller/operations/expression.h"
#include "foundation/xml/element.h"

bool OperationNamedParameter::Load(const xml::XmlElement& element) {
  name_ = element.GetAttribute("name", "");
  valueFrom_ = element.GetAttribute("valueFrom", "");
  alwaysActual_ = element.GetAttributeBool("alwaysActual", false);
  std::string source = element.GetAttribute("defaultValue", "");
  if (source.empty()) source = element.GetOwnText();
  if (!source.empty()) expression_.Reset(new Expression(source));
  if (valueFrom_.empty() && expression_.Get() == nullptr) valueFrom_ = name_;
  return IsValid();
}

std::string OperationNamedParameter::GetConstantText() const {
  std::string text;
  if (expression_.Get() != nullptr && expression_->IsConstant(&text)) return text;
  return {};
}
