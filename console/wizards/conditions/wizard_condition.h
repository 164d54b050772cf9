#pragma once

#include <string>
#include <vector>

#include "console/controller/commands/condition_record.h"
#include "foundation/memory/shared_ptr.h"

class IWizardExecutionController;
class WizardPageOperation;
class WizardPageValidator;
class WizardValidatorCondition;
class ZIZType;

// The `if` of wizard descriptions: the condition's record (ConditionRecord) with
// sub-conditions that must hold as well, evaluated against a running wizard any number of times.
// User-interface thread.
class WizardCondition : public ConditionRecord {
 public:
  WizardCondition();
  ~WizardCondition() override;
  // Reads an `if` element with its sub-conditions; false, and no change, for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  // Whether the condition holds in the running wizard (its sub-conditions included).
  virtual bool Evaluate(IWizardExecutionController* controller);

 private:
  bool EvaluateOwn(IWizardExecutionController& controller);
  bool AnyObjectMatches(const ZIZType* object, IWizardExecutionContext& context, bool equal) const;
  bool AllObjectsEqual(IWizardExecutionContext& context) const;
  bool IsEsxGuestMachine(const ZIZType* object, IWizardExecutionContext& context) const;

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
