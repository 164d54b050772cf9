#pragma once

#include <string>

class IWizardExecutionContext;

// A value expression of an operation or wizard description. The console's descriptions give
// constant texts: an expression is then one constant item, whose text it gives. Used on the
// thread that runs the operation.
class IExpression {
 public:
  virtual ~IExpression() = default;
  // True when the expression is a single constant item; `text` then receives its text.
  virtual bool IsConstant(std::string* text) const = 0;
  // The expression's text in `context`; the last value is kept.
  virtual std::string Evaluate(IWizardExecutionContext& context) = 0;
};

class Expression : public IExpression {
 public:
  explicit Expression(std::string text) : text_(std::move(text)) {}
  bool IsConstant(std::string* text) const override;
  std::string Evaluate(IWizardExecutionContext& context) override;
  const std::string& GetLastValue() const { return lastValue_; }

 private:
  std::string text_;
  std::string lastValue_;
};
