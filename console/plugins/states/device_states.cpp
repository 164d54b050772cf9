#include "console/plugins/states/device_states.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression_parser.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/views/property_visibility_condition.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr int kEqual = 1;
constexpr int kNotEqual = 2;
constexpr int kContain = 13;
constexpr int kContainNoCase = 14;

struct StateTypeName {
  const char* name;
  int type;
};
constexpr StateTypeName kStateTypes[] = {
    {"normal", 1},          {"warning", 2},
    {"info", 3},            {"error", 4},
    {"synchronization", 6}, {"partnerSynchronization", 7},
    {"waitOnAutoSynchronization", 8}};
constexpr int kHighestNumberedType = 4;

}  // namespace

bool DeviceStateConditionSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const std::string name = element.GetName();
  param1_ = ReadOptionalDeviceExpression(element, "param1");
  param2_ = ReadOptionalDeviceExpression(element, "param2");
  if (EqualsIgnoringCase(name, "deviceProperty")) {
    kind_ = kDeviceProperty;
    propertyName_.Reset(new DeviceExpression(element.GetAttribute("name", "")));
    function_ = ParseConditionOperator(element.GetAttribute("function", ""));
  } else if (EqualsIgnoringCase(name, "function")) {
    kind_ = kFunction;
    functionName_ = element.GetAttribute("name", "");
  }
  return true;
}

bool DeviceStateConditionSpecification::IsValid() const {
  if (kind_ == kDeviceProperty) return function_ != 0;
  if (kind_ == kFunction) return !functionName_.empty();
  return false;
}

bool DeviceStateConditionSpecification::Evaluate(const IParameters* device, IPlugin* plugin) const {
  const std::string param1 = EvaluateOptional(param1_, device);
  const std::string param2 = EvaluateOptional(param2_, device);
  if (kind_ == kFunction) {
    bool holds = false;
    if (plugin != nullptr) plugin->EvaluateStateFunction(device, functionName_, param1, param2, holds);
    return holds;
  }
  if (kind_ != kDeviceProperty) return false;
  const std::string name = EvaluateOptional(propertyName_, device);
  const std::string value = device != nullptr ? device->GetParameter(name) : std::string();
  switch (function_) {
    case kEqual: return EqualsIgnoringCase(value, param1);
    case kNotEqual: return !EqualsIgnoringCase(value, param1);
    case kContain: return value.find(param1) != std::string::npos;
    case kContainNoCase: return LowerCaseAscii(value).find(LowerCaseAscii(param1)) != std::string::npos;
    default: return false;
  }
}

bool DeviceStateComplexConditionSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || element.GetName() != "complexConditions") return false;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<DeviceStateConditionSpecification> condition(new DeviceStateConditionSpecification());
    condition->Load(children.GetItem(i));
    if (condition->IsValid()) conditions_.push_back(condition);
  }
  return true;
}

bool DeviceStateComplexConditionSpecification::Evaluate(const IParameters* device,
                                                        IPlugin* plugin) const {
  for (const auto& condition : conditions_) {
    if (!condition->Evaluate(device, plugin)) return false;
  }
  return true;
}

int ParseDeviceStateType(const std::string& text) {
  for (const StateTypeName& entry : kStateTypes) {
    if (EqualsIgnoringCase(text, entry.name)) return entry.type;
  }
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '0' + kHighestNumberedType) return text[0] - '0';
  return 0;
}

bool DeviceStateSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  deviceType_ = element.GetAttribute("deviceType", "");
  icon_ = element.GetAttribute("icon", "");
  largeIcon_ = element.GetAttribute("largeIcon", "");
  type_ = ParseDeviceStateType(element.GetAttribute("type", ""));
  description_ = element.GetAttribute("description", "");
  const xml::XmlElement conditions = FirstChildNamed(element, "conditions", false);
  if (!conditions.IsValid()) return true;
  const xml::XmlNodeList children = conditions.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    SharedPtr<DeviceStateConditionSpecification> simple(new DeviceStateConditionSpecification());
    simple->Load(child);
    if (simple->IsValid()) {
      conditions_.push_back(simple);
      continue;
    }
    SharedPtr<DeviceStateConditionSpecification> complex(new DeviceStateComplexConditionSpecification());
    complex->Load(child);
    if (complex->IsValid()) conditions_.push_back(complex);
  }
  return true;
}

void DeviceStateSpecification::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr && !description_.empty()) displayDescription_ = provider->GetText(description_);
}

bool DeviceStateSpecification::IsValid() const {
  return !name_.empty() && !deviceType_.empty() && !conditions_.empty();
}

bool DeviceStateSpecification::Matches(const IParameters* device, IPlugin* plugin) const {
  for (const auto& condition : conditions_) {
    if (condition->Evaluate(device, plugin)) return true;
  }
  return false;
}
