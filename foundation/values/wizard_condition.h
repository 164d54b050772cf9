#pragma once

#include <cstdint>
#include <string>

// What typed values need of the wizard engine's conditions: the function a condition tests and
// its parameter expressions, evaluated in the running wizard. The wizard engine's condition read
// from a description implements IWizardCondition; its execution context implements
// IWizardExecutionContext, which typed values only pass through.

class IWizardExecutionContext;

// The function code of a condition, as read from its "function" attribute.
enum class WizardConditionFunction : int32_t {
  kNone = 0,
  kEqual = 1,
  kNotEqual = 2,
  kMore = 3,
  kMoreAndEqual = 4,
  kLess = 5,
  kBetween = 6,
  kEmpty = 7,
  kNotEmpty = 8,
  kIsAtLeastOneObjectNotEqual = 9,
  kIsAtLeastOneObjectEqual = 10,
  kIsESXGuestMachine = 11,
  kIsAllObjectsEqual = 12,
  kContain = 13,
  kContainNoCase = 14,
  kNotContain = 15,
};

// A condition of a wizard or command description. Used on the thread that runs the wizard.
class IWizardCondition {
 public:
  virtual ~IWizardCondition() = default;
  // kNone for an empty or unrecognised function name. Never fails.
  virtual WizardConditionFunction GetFunction() const = 0;
  // The number of parameter expressions (0 to 4). Never fails.
  virtual int GetParamCount() const = 0;
  // The text of the parameter expression at `index` (0 .. GetParamCount() - 1), evaluated in
  // `context`. An index outside that range throws std::invalid_argument.
  virtual std::string EvaluateParam(int index, IWizardExecutionContext& context) const = 0;
};
