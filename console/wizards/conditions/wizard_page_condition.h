#pragma once

#include <vector>

#include "console/controller/operations/operation.h"
#include "console/wizards/conditions/wizard_condition.h"

// An entry of a page's "onNextStep" or "onActivate": a condition (`if`) with the operations it
// runs when it holds: its `do` children as page operations, in document order. Server
// operations (`serverOperation`) join the list once they are built; until then they are
// skipped. Read once with the page description and shared by every page made from it.
// User-interface thread.
class WizardPageCondition : public WizardCondition {
 public:
  using Operations = std::vector<SharedPtr<Operation>>;

  WizardPageCondition();
  ~WizardPageCondition() override;
  // Reads the condition and its operations; false for an invalid element.
  bool Load(const xml::XmlElement& element) override;
  int GetKind() const override { return kPageCondition; }
  int GetOperationCount() const { return static_cast<int>(operations_.size()); }
  // Null when `index` is outside the list.
  SharedPtr<Operation> GetOperation(int index) const;
  // Translates the descriptions of its operations.
  void Localize(const ILanguageDataProvider* provider) override;

 protected:
  // The operation an element stands for ("do", any case); null for any other element.
  static SharedPtr<Operation> MakeOperation(const xml::XmlElement& element);
  void AddOperation(const SharedPtr<Operation>& operation) { operations_.push_back(operation); }

 private:
  void CollectOperations(const xml::XmlElement& element);

  Operations operations_;
};

// An unconditional entry: the element itself is its one operation; it always holds.
class WizardPageConditionEmpty : public WizardPageCondition {
 public:
  // Reads no condition: a `do` element becomes the operation, any other leaves none.
  bool Load(const xml::XmlElement& element) override;
  bool Evaluate(IWizardExecutionController*) override { return true; }
  bool IsValid() const override { return true; }
};
