#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/expression_item.h"
#include "foundation/memory/shared_ptr.h"

class IExpression;

// [=name(argument,argument)=]: a call of one of the named functions (function_table.h), whose
// arguments are expressions. The name is matched ignoring case and without trimming; the
// arguments are the text up to the first ")", split at commas outside tokens and quotes, empty
// ones dropped. Without a context, or for an unknown name, the value is the item's own text.
// Immutable after construction.
class ExpressionItemFunction : public ExpressionItem {
 public:
  explicit ExpressionItemFunction(const std::string& text);
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;

  int GetFunctionId() const { return functionId_; }
  std::size_t GetArgumentCount() const { return arguments_.size(); }

  // The argument texts of `text` (what stands between the parentheses).
  static std::vector<std::string> SplitArguments(const std::string& text);

 private:
  int functionId_ = 0;
  std::string name_;
  std::vector<SharedPtr<IExpression>> arguments_;
};
