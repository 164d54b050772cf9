#include "console/controller/operations/expression.h"

bool Expression::IsConstant(std::string* text) const {
  if (text != nullptr) *text = text_;
  return true;
}

std::string Expression::Evaluate(IWizardExecutionContext&) {
  lastValue_ = text_;
  return lastValue_;
}
