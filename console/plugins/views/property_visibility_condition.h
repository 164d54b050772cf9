#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/device_expression.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IParameters;

// One visibility condition of a view property (`condition` of `complexConditions`): the device
// parameter named by `propertyName` compared by `function` with `param1`. `param2` is read and
// never used. Immutable after loading; read on the user-interface thread.
class PropertyVisibilityConditionSpecification : public ISerializable {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  // propertyName always (empty text when missing), function by ParseConditionOperator, param1
  // and param2 only when the attribute exists.
  bool Load(const xml::XmlElement& element) override;
  // Equal and NotEqual (case ignored), Empty, NotEmpty and Contain (with case) can hold; every
  // other code never does.
  bool Evaluate(const IParameters* device) const;
  // A known operator and a property expression.
  bool IsValid() const { return function_ != 0 && property_.Get() != nullptr; }
  int GetFunction() const { return function_; }

 private:
  int function_ = 0;
  SharedPtr<DeviceExpression> property_;
  SharedPtr<DeviceExpression> param1_;
  SharedPtr<DeviceExpression> param2_;
};

// The compound visibility condition of a view property: holds when every one of its conditions
// holds (also for none).
class PropertyVisibilityComplexCondition : public ISerializable {
 public:
  static constexpr const char* kElementName = "complexConditions";

  static std::string GetElementName() { return kElementName; }
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads every valid condition of an element named exactly "complexConditions"; any other
  // element reads nothing.
  bool Load(const xml::XmlElement& element) override;
  bool Evaluate(const IParameters* device) const;
  bool IsValid() const { return !conditions_.empty(); }
  const std::vector<SharedPtr<PropertyVisibilityConditionSpecification>>& GetConditions() const {
    return conditions_;
  }

 private:
  std::vector<SharedPtr<PropertyVisibilityConditionSpecification>> conditions_;
};

// The expression of attribute `name` of `element` when it exists, else empty (shared by the
// readers of visibility and state conditions).
SharedPtr<DeviceExpression> ReadOptionalDeviceExpression(const xml::XmlElement& element,
                                                         const char* name);
// The value of an optional expression for `device`; the empty text for none.
std::string EvaluateOptional(const SharedPtr<DeviceExpression>& expression,
                             const IParameters* device);
