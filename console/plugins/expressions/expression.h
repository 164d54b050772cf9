#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class ExpressionItem;
class ILanguageDataProvider;
class IWizardExecutionContext;

// A text of a plug-in or wizard description that mixes literal text with bracketed tokens:
// message keys, context parameters, sizes, choices and functions. Used on the thread that
// evaluates it (the user-interface thread).
class IExpression {
 public:
  virtual ~IExpression() = default;
  // True when the expression is exactly one item and that item is constant.
  virtual bool IsConstant() const = 0;
  // True when the expression holds no item.
  virtual bool IsEmpty() const = 0;
  // The values of all items joined in order. `context` and `provider` may be null; without a
  // provider the context's own language provider translates. Never throws: an item whose
  // function lacks an argument makes the whole value empty, with a log line naming it.
  virtual std::string Evaluate(IWizardExecutionContext* context,
                               const ILanguageDataProvider* provider = nullptr) = 0;
};

// The expression a description holds: parsed once at construction, its items shared with copies
// and never changed; only the last value changes with each evaluation.
class Expression : public IExpression {
 public:
  using Items = std::vector<SharedPtr<ExpressionItem>>;

  // An expression without items.
  Expression();
  // Parses `text` with ExpressionParser::Parse.
  explicit Expression(const std::string& text);
  ~Expression() override;

  bool IsConstant() const override;
  bool IsEmpty() const override;
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider = nullptr) override;

  // The value of the last evaluation; empty before the first.
  const std::string& GetLastValue() const { return lastValue_; }
  const Items& GetItems() const { return *items_; }

 private:
  SharedPtr<Items> items_;
  std::string lastValue_;
};
