#pragma once

#include <vector>

#include "console/wizards/conditions/wizard_condition.h"
#include "foundation/memory/shared_ptr.h"

class WizardCommandDescriptor;

// An `if` of a wizard's command section ("onWizardBeforeAddDevice", "onWizardFinished",
// "onWizardRollBack", and the task list control's): the commands that run when the condition
// holds. It must name a function; one that names none is not well formed and holds no
// commands. Read once, shared, user-interface thread.
class WizardCommandCondition : public WizardCondition {
 public:
  using Commands = std::vector<SharedPtr<WizardCommandDescriptor>>;

  WizardCommandCondition();
  ~WizardCommandCondition() override;
  // The condition, then its "command" children (any case) that have a name.
  bool Load(const xml::XmlElement& element) override;
  int GetKind() const override { return kWizardCommandCondition; }
  bool IsValid() const override;
  void Localize(const ILanguageDataProvider* provider) override;

  int GetCommandCount() const { return static_cast<int>(commands_->size()); }
  // Empty at or past the count.
  SharedPtr<WizardCommandDescriptor> GetCommand(int index) const;

 protected:
  // Appends a command read from `element` when it has a name.
  void AddCommandOf(const xml::XmlElement& element);

 private:
  SharedPtr<Commands> commands_;
};

// A `command` element directly in a command section: its one command, always run.
class WizardCommandConditionEmpty : public WizardCommandCondition {
 public:
  bool Load(const xml::XmlElement& element) override;
  bool Evaluate(IWizardExecutionController*) override { return true; }
  bool IsValid() const override { return true; }
};

// The command of a wizard's command section made from `element`: an `if` is a guarded list, a
// `command` an unconditional one (names compared exactly); it has read the element. Empty for
// any other name, and for a command that is not well formed.
SharedPtr<WizardCommandCondition> ReadWizardCommand(const xml::XmlElement& element);
