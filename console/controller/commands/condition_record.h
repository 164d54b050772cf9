#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "foundation/values/wizard_condition.h"

class IExpression;

// How a condition finds the object it tests ("objectType"): a wizard field or parameter
// (absent, empty or "TargetField"), the control that raised an event ("TargetObject"), or none.
enum class ConditionTarget : int32_t { kNoTarget = 0, kTargetField = 1, kTargetObject = 2 };

// The record of a description's `if`: a function ("function") tested on an object
// ("objectName") with up to four parameter expressions ("param1" to "param4", the empty ones
// left out). The console commands' conditions are this record; the wizards' conditions
// (WizardCondition) add the sub-conditions and the evaluation against a running wizard. Read
// once with its description and shared; it keeps nothing between evaluations. User-interface
// thread.
//
// The reader keeps "MoreAndEqual", "Between", "Contain", "ContainNoCase" and "NotContain", but
// no value answers them, so they never hold; a description that uses one is logged once.
class ConditionRecord : public ISerializable, public ILocalizableDescription, public IWizardCondition {
 public:
  enum Kind : int {
    kEventCondition = 0,
    kValidatorCondition = 1,
    kCommandCondition = 2,
    kWizardCommandCondition = 3,
    kCommandValidationCondition = 4,
    kPageCondition = 5,
  };
  using Function = WizardConditionFunction;

  ConditionRecord();
  ~ConditionRecord() override;
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads an `if` element's own attributes; false, and no change, for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  virtual int GetKind() const = 0;
  // False only for a field condition without an object name.
  virtual bool IsValid() const;
  void Localize(const ILanguageDataProvider*) override {}

  bool IsUnconditional() const { return function_ == Function::kNone; }
  ConditionTarget GetObjectType() const { return objectType_; }
  std::string GetObjectName() const { return objectName_; }
  int GetParametersCount() const { return static_cast<int>(parameters_.size()); }
  // The parameter at `index` evaluated; raises std::invalid_argument outside the list.
  std::string EvaluateParameter(int index, IWizardExecutionContext& context) const;

  Function GetFunction() const override { return function_; }
  int GetParamCount() const override { return GetParametersCount(); }
  std::string EvaluateParam(int index, IWizardExecutionContext& context) const override {
    return EvaluateParameter(index, context);
  }

 protected:
  void SetObjectType(ConditionTarget type) { objectType_ = type; }

  std::string objectName_;
  Function function_ = Function::kNone;
  std::vector<SharedPtr<IExpression>> parameters_;
  ConditionTarget objectType_ = ConditionTarget::kTargetField;
};

// The ConditionTarget of an "objectType" text.
ConditionTarget ParseConditionTarget(const std::string& text);
