#pragma once

#include <string>

#include "console/plugins/expressions/expression_item.h"
#include "foundation/memory/shared_ptr.h"

class IExpression;

// The comparison of a choice: "left=right" holds when both sides' values are equal ignoring
// case, "left!right" when they differ. The text is split at its first "=" or "!", one inside a
// token included; a text without either, or with it first, never holds; so does one with it
// last (no right side). Immutable after construction.
class ExpressionCondition {
 public:
  enum Operator { kNone = 0, kEqual = 1, kNotEqual = 2 };

  explicit ExpressionCondition(const std::string& text);
  virtual ~ExpressionCondition() = default;
  ExpressionCondition(const ExpressionCondition&) = delete;
  ExpressionCondition& operator=(const ExpressionCondition&) = delete;

  virtual bool Evaluate(IWizardExecutionContext* context,
                        const ILanguageDataProvider* provider) const;

 private:
  Operator operator_ = kNone;
  SharedPtr<IExpression> left_;
  SharedPtr<IExpression> right_;
};

// [#condition?first:second#]: the first expression's value when the condition holds, else the
// second's; only the chosen one is evaluated. The text is cut at the first "?" and the first ":"
// after it, so the first branch holds no ":" and the second may. Without all three parts (or
// with "?" first) the value is always empty.
class ExpressionItemTernary : public ExpressionItem {
 public:
  explicit ExpressionItemTernary(const std::string& text);
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;

 private:
  SharedPtr<ExpressionCondition> condition_;
  SharedPtr<IExpression> first_;
  SharedPtr<IExpression> second_;
};
