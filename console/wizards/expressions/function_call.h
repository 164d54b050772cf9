#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class IExpression;
class ILanguageDataProvider;
class IWizardExecutionContext;

// One call of an expression function as its implementation sees it: the arguments, evaluated
// only when read (with the call's context and provider), and the context, which a call always
// has (a function item without a context yields its own text and calls nothing). Lives for the
// one evaluation on the evaluating thread.
class FunctionCall {
 public:
  using Arguments = std::vector<SharedPtr<IExpression>>;

  FunctionCall(const std::string& itemText, const std::string& name, const Arguments& arguments,
               IWizardExecutionContext& context, const ILanguageDataProvider* provider);

  // The whole text of the function item, as written between its markers.
  const std::string& ItemText() const { return itemText_; }
  const std::string& Name() const { return name_; }
  std::size_t Count() const { return arguments_.size(); }
  // The value of argument `position` (from 1); throws ExpressionArgumentError, naming the
  // function and the argument count, when the call has no such argument.
  std::string Arg(std::size_t position) const;
  // The value of argument `position`, or the empty text when the call has none.
  std::string Optional(std::size_t position) const;
  IWizardExecutionContext& Context() const { return context_; }
  const ILanguageDataProvider* Provider() const { return provider_; }

 private:
  const std::string& itemText_;
  const std::string& name_;
  const Arguments& arguments_;
  IWizardExecutionContext& context_;
  const ILanguageDataProvider* provider_;
};
