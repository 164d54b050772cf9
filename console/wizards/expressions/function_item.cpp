#include "console/wizards/expressions/function_item.h"

#include "console/plugins/expressions/expression.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/function_table.h"

ExpressionItemFunction::ExpressionItemFunction(const std::string& text) : ExpressionItem(text) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos || open == 0) return;
  name_ = text.substr(0, open);
  functionId_ = FindExpressionFunction(name_);
  if (functionId_ == 0) return;
  const std::size_t close = text.find(')', open);
  if (close == std::string::npos) return;
  for (const std::string& argument : SplitArguments(text.substr(open + 1, close - open - 1))) {
    arguments_.push_back(SharedPtr<IExpression>(new Expression(argument)));
  }
}

std::vector<std::string> ExpressionItemFunction::SplitArguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == ',' && depth == 0 && !quoted) {
      if (!current.empty()) arguments.push_back(current);
      current.clear();
      continue;
    }
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '[') ++depth;
    if (!quoted && c == ']') --depth;
    current += c;
  }
  if (!current.empty()) arguments.push_back(current);
  return arguments;
}

std::string ExpressionItemFunction::Evaluate(IWizardExecutionContext* context,
                                             const ILanguageDataProvider* provider) const {
  if (context == nullptr || functionId_ == 0) return GetText();
  const FunctionCall call(GetText(), name_, arguments_, *context, provider);
  return RunExpressionFunction(functionId_, call);
}
