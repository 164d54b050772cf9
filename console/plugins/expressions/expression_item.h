#pragma once

#include <stdexcept>
#include <string>

class IWizardExecutionContext;
class ILanguageDataProvider;

// One item of an expression: a piece of literal text, or a bracketed token that stands for a
// value worked out at evaluation. An item keeps the text it was made from (the token's body)
// and never changes after construction, so one item may be evaluated any number of times. Used
// on the thread that evaluates its expression.
class ExpressionItem {
 public:
  explicit ExpressionItem(std::string text) : text_(std::move(text)) {}
  virtual ~ExpressionItem() = default;
  ExpressionItem(const ExpressionItem&) = delete;
  ExpressionItem& operator=(const ExpressionItem&) = delete;

  // True when the value depends on neither the context nor the server.
  virtual bool IsConstant() const { return false; }
  // The item's value; `context` and `provider` may be null. May throw
  // ExpressionArgumentError, which the expression that holds the item catches.
  virtual std::string Evaluate(IWizardExecutionContext* context,
                               const ILanguageDataProvider* provider) const = 0;

  // The token body (for a text item its text) as read.
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
};

// A function of an expression read an argument that its call does not give. The evaluation of
// the expression that holds the function ends with the empty text; the message names the
// function and the argument count.
class ExpressionArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
