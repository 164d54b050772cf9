#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "foundation/values/wizard_condition.h"

class IExpression;
class IWizardExecutionController;
class WizardPageOperation;
class WizardPageValidator;
class WizardValidatorCondition;
class ZIZType;

// How a condition finds the object it tests ("objectType"): a wizard field or parameter
// (absent, empty or "TargetField"), the control that raised an event ("TargetObject"), or none.
enum class ConditionTarget : int32_t { kNoTarget = 0, kTargetField = 1, kTargetObject = 2 };

// The `if` of wizard descriptions: a function ("function") tested on an object ("objectName")
// with up to four parameter expressions ("param1" to "param4", the empty ones left out), and
// sub-conditions that must hold as well. Read once with its description, shared, and evaluated
// against a running wizard any number of times; it keeps nothing between evaluations.
// User-interface thread.
//
// The reader keeps "MoreAndEqual", "Between", "Contain", "ContainNoCase" and "NotContain", but
// no value answers them, so they never hold; a description that uses one is logged once.
class WizardCondition : public ISerializable, public ILocalizableDescription, public IWizardCondition {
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

  WizardCondition();
  ~WizardCondition() override;
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads an `if` element; false, and no change, for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // Whether the condition holds in the running wizard (its sub-conditions included).
  virtual bool Evaluate(IWizardExecutionController* controller);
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

 private:
  bool EvaluateOwn(IWizardExecutionController& controller);
  bool AnyObjectMatches(const ZIZType* object, IWizardExecutionContext& context, bool equal) const;
  bool AllObjectsEqual(IWizardExecutionContext& context) const;
  bool IsEsxGuestMachine(const ZIZType* object, IWizardExecutionContext& context) const;

  std::string objectName_;
  Function function_ = Function::kNone;
  std::vector<SharedPtr<IExpression>> parameters_;
  ConditionTarget objectType_ = ConditionTarget::kTargetField;
  std::vector<SharedPtr<WizardValidatorCondition>> subConditions_;
};

// A list of validators that runs when its condition holds (an `if` of a `validators` list), or
// a single validator element read as an unconditional condition.
class WizardValidatorCondition : public WizardCondition {
 public:
  using Validators = std::vector<SharedPtr<WizardPageValidator>>;

  WizardValidatorCondition();
  ~WizardValidatorCondition() override;
  bool Load(const xml::XmlElement& element) override;
  int GetKind() const override { return kValidatorCondition; }
  // Passes the language to every validator in order.
  void Localize(const ILanguageDataProvider* provider) override;
  int GetValidatorsCount() const { return static_cast<int>(validators_->size()); }
  // Raises std::invalid_argument outside the list.
  SharedPtr<WizardPageValidator> GetValidator(int index) const;
  void AddValidator(const SharedPtr<WizardPageValidator>& validator);

 private:
  SharedPtr<Validators> validators_;
};

// An event's `if`: page operations that run when the control's value answers the condition.
class WizardEventCondition : public WizardCondition {
 public:
  using Operations = std::vector<SharedPtr<WizardPageOperation>>;

  WizardEventCondition();
  ~WizardEventCondition() override;
  // Reads the condition and its valid `do` children.
  bool Load(const xml::XmlElement& element) override;
  int GetKind() const override { return kEventCondition; }
  int GetOperationsCount() const { return static_cast<int>(operations_->size()); }
  // Raises std::invalid_argument outside the list.
  SharedPtr<WizardPageOperation> GetOperation(int index) const;
  void AddOperation(const SharedPtr<WizardPageOperation>& operation);

 private:
  SharedPtr<Operations> operations_;
};

// Appends to `into` one validator condition read from each element child of a `validators`
// element (a validator, or an `if` group of them), in document order; comments are skipped.
void ReadValidatorConditions(const xml::XmlElement& validators,
                             std::vector<SharedPtr<WizardValidatorCondition>>& into);

// The ConditionTarget of an "objectType" text.
ConditionTarget ParseConditionTarget(const std::string& text);
