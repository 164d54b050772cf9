#include "console/plugins/views/property_visibility_condition.h"

#include "console/plugins/expressions/expression_parser.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr int kEqual = 1;
constexpr int kNotEqual = 2;
constexpr int kEmpty = 7;
constexpr int kNotEmpty = 8;
constexpr int kContain = 13;

}  // namespace

SharedPtr<DeviceExpression> ReadOptionalDeviceExpression(const xml::XmlElement& element,
                                                         const char* name) {
  if (!element.HasAttribute(name)) return {};
  return SharedPtr<DeviceExpression>(new DeviceExpression(element.GetAttribute(name, "")));
}

std::string EvaluateOptional(const SharedPtr<DeviceExpression>& expression,
                             const IParameters* device) {
  return expression.Get() != nullptr ? expression->Evaluate(device) : std::string();
}

bool PropertyVisibilityConditionSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  property_.Reset(new DeviceExpression(element.GetAttribute("propertyName", "")));
  function_ = ParseConditionOperator(element.GetAttribute("function", ""));
  param1_ = ReadOptionalDeviceExpression(element, "param1");
  param2_ = ReadOptionalDeviceExpression(element, "param2");
  return true;
}

bool PropertyVisibilityConditionSpecification::Evaluate(const IParameters* device) const {
  const std::string name = EvaluateOptional(property_, device);
  const std::string expected = EvaluateOptional(param1_, device);
  const std::string value = device != nullptr ? device->GetParameter(name) : std::string();
  switch (function_) {
    case kEqual: return EqualsIgnoringCase(value, expected);
    case kNotEqual: return !EqualsIgnoringCase(value, expected);
    case kEmpty: return value.empty();
    case kNotEmpty: return !value.empty();
    case kContain: return value.find(expected) != std::string::npos;
    default: return false;
  }
}

bool PropertyVisibilityComplexCondition::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || element.GetName() != kElementName) return false;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<PropertyVisibilityConditionSpecification> condition(
        new PropertyVisibilityConditionSpecification());
    condition->Load(children.GetItem(i));
    if (condition->IsValid()) conditions_.push_back(condition);
  }
  return true;
}

bool PropertyVisibilityComplexCondition::Evaluate(const IParameters* device) const {
  for (const auto& condition : conditions_) {
    if (!condition->Evaluate(device)) return false;
  }
  return true;
}
