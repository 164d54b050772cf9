#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/device_expression.h"
#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "platform/ui/images/image.h"

class IParameters;
class IPlugin;

// One condition of a device state: a `deviceProperty` (kind 1: the device parameter named by
// the `name` expression compared by `function` with `param1`) or a `function` (kind 2: a state
// function of the plug-in). Immutable after loading; user-interface thread.
class DeviceStateConditionSpecification : public ISerializable {
 public:
  static constexpr int kNoKind = 0;
  static constexpr int kDeviceProperty = 1;
  static constexpr int kFunction = 2;

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  // Kind 1: Equal and NotEqual (case ignored), Contain (with case) and ContainNoCase can hold;
  // every other code never does. Kind 2: the plug-in's EvaluateStateFunction, false without a
  // plug-in. Kind 0 never holds.
  virtual bool Evaluate(const IParameters* device, IPlugin* plugin) const;
  // Kind 1 with a known operator, or kind 2 with a name.
  virtual bool IsValid() const;

  int GetKind() const { return kind_; }
  int GetFunction() const { return function_; }
  const std::string& GetFunctionName() const { return functionName_; }

 private:
  int kind_ = kNoKind;
  int function_ = 0;
  std::string functionName_;
  SharedPtr<DeviceExpression> propertyName_;
  SharedPtr<DeviceExpression> param1_;
  SharedPtr<DeviceExpression> param2_;
};

// A `complexConditions` element of a state: holds when every one of its conditions holds.
class DeviceStateComplexConditionSpecification : public DeviceStateConditionSpecification {
 public:
  // Reads every valid condition of an element named exactly "complexConditions".
  bool Load(const xml::XmlElement& element) override;
  bool Evaluate(const IParameters* device, IPlugin* plugin) const override;
  bool IsValid() const override { return !conditions_.empty(); }
  std::size_t GetConditionCount() const { return conditions_.size(); }

 private:
  std::vector<SharedPtr<DeviceStateConditionSpecification>> conditions_;
};

// The state type of a `type` text, case ignored: "normal" 1, "warning" 2, "info" 3, "error" 4,
// "synchronization" 6, "partnerSynchronization" 7, "waitOnAutoSynchronization" 8, a decimal
// number 0 to 4 itself, anything else 0.
int ParseDeviceStateType(const std::string& text);

// One `state` of `deviceStates`: its device type, severity type, icons, description and the
// alternative conditions that select it.
class DeviceStateSpecification : public ISerializable, public ILocalizableDescription {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  // With a provider and a description, the display description becomes its text.
  void Localize(const ILanguageDataProvider* provider) override;
  // A name, a device type and at least one condition.
  bool IsValid() const;
  // At least one of the conditions holds.
  bool Matches(const IParameters* device, IPlugin* plugin) const;

  void SetIconImage(const ui::Image& icon) { iconImage_ = icon; }
  void SetLargeIconImage(const ui::Image& icon) { largeIconImage_ = icon; }

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetDisplayDescription() const { return displayDescription_; }
  const std::string& GetIcon() const { return icon_; }
  const std::string& GetLargeIcon() const { return largeIcon_; }
  const std::string& GetDeviceType() const { return deviceType_; }
  const ui::Image& GetIconImage() const { return iconImage_; }
  const ui::Image& GetLargeIconImage() const { return largeIconImage_; }
  int GetType() const { return type_; }
  std::size_t GetConditionCount() const { return conditions_.size(); }

 private:
  std::string name_;
  std::string description_;
  std::string displayDescription_;
  std::string icon_;
  std::string largeIcon_;
  std::string deviceType_;
  ui::Image iconImage_;
  ui::Image largeIconImage_;
  int type_ = 0;
  std::vector<SharedPtr<DeviceStateConditionSpecification>> conditions_;
};
