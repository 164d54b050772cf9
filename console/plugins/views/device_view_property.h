#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/plugins/views/property_visibility_condition.h"
#include "console/plugins/views/view_registrators.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IParameters;

// One parameter of a property function: its name, the device parameter it reads (`valueFrom`,
// else its name) and its own text.
struct PropertyFunctionParam {
  std::string name;
  std::string valueFrom;
  std::string text;
  const std::string& GetSource() const { return valueFrom.empty() ? name : valueFrom; }
};

// A function that computes a property's value (`function`): its name, the number of the plug-in
// that may compute it (empty for the console's own functions) and its params in document order.
struct PropertyFunction {
  std::string name;
  std::string pluginUid;
  std::vector<PropertyFunctionParam> params;
};

// Reads a `function` element: none (empty name) when the element has no name. Params without a
// name are dropped.
SharedPtr<PropertyFunction> ReadPropertyFunction(const xml::XmlElement& element);

// A visibleIf or hiddenIf rule: the device parameter to compare (empty: the property's own value)
// and the value it must have.
struct PropertyVisibilityRule {
  std::string propertyName;
  std::string value;
};

// One `item` of a property's `valueLocalizations`: a raw value, the message key shown instead,
// and a function whose result the device pages show after the text.
class DeviceViewPropertyValueSpecification : public ISerializable, public ILocalizableDescription {
 public:
  DeviceViewPropertyValueSpecification() = default;
  DeviceViewPropertyValueSpecification(std::string value, std::string text,
                                       SharedPtr<PropertyFunction> function)
      : value_(std::move(value)), text_(std::move(text)), function_(std::move(function)) {}

  bool Save(const xml::XmlElement&) const override { return true; }
  // `value`, the element's own text nodes joined, and its `function` child.
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider*) override {}
  bool IsValid() const { return !value_.empty() && !text_.empty(); }

  const std::string& GetValue() const { return value_; }
  const std::string& GetText() const { return text_; }
  const SharedPtr<PropertyFunction>& GetFunction() const { return function_; }

 private:
  std::string value_;
  std::string text_;
  SharedPtr<PropertyFunction> function_;
};

// One `property` of a view: the device parameter that gives its raw value, its caption, how
// the value is computed and localised, and when it is left out. Loaded once, then read on the
// user-interface thread.
class DeviceViewPropertySpecification : public ISerializable,
                                        public ILocalizableDescription,
                                        public IDeviceViewContainerPropertyValuesRegistrator {
 public:
  DeviceViewPropertySpecification() = default;
  DeviceViewPropertySpecification(std::string name, std::string caption, bool localizable,
                                  bool hideIfEmpty)
      : name_(std::move(name)), caption_(std::move(caption)), localizable_(localizable),
        hideIfEmpty_(hideIfEmpty) {}

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  // When localizable, the display caption becomes the provider's text of the caption.
  void Localize(const ILanguageDataProvider* provider) override;

  void AddValueLocalization(const std::string& value, const std::string& text,
                            const PropertyFunction* function) override;
  void SetValueFunction(const std::string& name, const std::string& pluginUid,
                        const PropertyFunctionParam* param0,
                        const PropertyFunctionParam* param1) override;
  void SetValueControl(const std::string& name) override { valueControl_ = name; }
  void SetVisibilityRule(const std::string& value, const std::string& propertyName,
                         bool visible) override;
  void SetComplexCondition(const SharedPtr<PropertyVisibilityComplexCondition>& condition) override {
    complexCondition_ = condition;
  }

  // The raw value of the device's parameter named by the property; empty without a device. A
  // property with a value function is computed by the console (EvaluatePropertyFunction).
  std::string GetRawValue(const IParameters* device) const;
  // Whether the property shows with its raw `value`: a complex condition that holds a condition
  // decides alone; else an empty value hides a hideIfEmpty property, then a visibleIf rule must
  // match and a hiddenIf rule must not. A rule without propertyName compares the property's own
  // value with case; one with a propertyName compares that parameter ignoring case.
  bool IsVisible(const IParameters* device, const std::string& value) const;
  // The first value localisation whose value equals `value` ignoring case; null when none.
  const DeviceViewPropertyValueSpecification* FindValueLocalization(const std::string& value) const;
  // Both name and caption are set.
  bool IsValid() const { return !name_.empty() && !caption_.empty(); }

  const std::string& GetName() const { return name_; }
  const std::string& GetCaption() const { return caption_; }
  const std::string& GetDisplayCaption() const { return displayCaption_; }
  bool IsLocalizable() const { return localizable_; }
  bool IsHideIfEmpty() const { return hideIfEmpty_; }
  const std::vector<SharedPtr<DeviceViewPropertyValueSpecification>>& GetValueLocalizations() const {
    return valueLocalizations_;
  }
  const SharedPtr<PropertyFunction>& GetValueFunction() const { return valueFunction_; }
  // The type name of the value control ("progressBar"); empty for none. The device pages make
  // the control.
  const std::string& GetValueControl() const { return valueControl_; }
  const SharedPtr<PropertyVisibilityRule>& GetVisibleIf() const { return visibleIf_; }
  const SharedPtr<PropertyVisibilityRule>& GetHiddenIf() const { return hiddenIf_; }
  const SharedPtr<PropertyVisibilityComplexCondition>& GetComplexCondition() const {
    return complexCondition_;
  }

  // Replays the property into `registrator` as the console's registration asks.
  void RegisterInto(IDeviceViewContainerPropertiesRegistrator& registrator) const;

 private:
  bool RuleMatches(const PropertyVisibilityRule& rule, const IParameters* device,
                   const std::string& value) const;

  std::string name_;
  std::string displayCaption_;
  std::string caption_;
  bool localizable_ = true;
  bool hideIfEmpty_ = true;
  std::vector<SharedPtr<DeviceViewPropertyValueSpecification>> valueLocalizations_;
  SharedPtr<PropertyFunction> valueFunction_;
  std::string valueControl_;
  SharedPtr<PropertyVisibilityRule> visibleIf_;
  SharedPtr<PropertyVisibilityRule> hiddenIf_;
  SharedPtr<PropertyVisibilityComplexCondition> complexCondition_;
};
