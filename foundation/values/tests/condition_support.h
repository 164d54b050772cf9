#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/values/wizard_condition.h"
#include "foundation/values/ziz_type.h"

// The wizard engine defines the execution context; typed values only pass it on to the
// condition, so the tests need no more than an object of the type.
class IWizardExecutionContext {
 public:
  virtual ~IWizardExecutionContext() = default;
};

namespace values_testing {

// A condition with constant parameter texts, as a wizard description would give them after
// evaluation.
class ConstantCondition : public IWizardCondition {
 public:
  ConstantCondition(WizardConditionFunction function, std::vector<std::string> parameters)
      : function_(function), parameters_(std::move(parameters)) {}

  WizardConditionFunction GetFunction() const override { return function_; }
  int GetParamCount() const override { return static_cast<int>(parameters_.size()); }
  std::string EvaluateParam(int index, IWizardExecutionContext&) const override {
    if (index < 0 || index >= GetParamCount()) throw std::invalid_argument("parameter index");
    return parameters_[static_cast<std::size_t>(index)];
  }

 private:
  WizardConditionFunction function_;
  std::vector<std::string> parameters_;
};

inline IWizardExecutionContext& AnyContext() {
  static IWizardExecutionContext context;
  return context;
}

// A typed value of type T made from `args`, as the base type the tables hold.
template <class T, class... Args>
std::shared_ptr<ZIZType> Make(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace values_testing
