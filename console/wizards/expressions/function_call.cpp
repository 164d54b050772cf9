#include "console/wizards/expressions/function_call.h"

#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_item.h"

FunctionCall::FunctionCall(const std::string& itemText, const std::string& name,
                           const Arguments& arguments, IWizardExecutionContext& context,
                           const ILanguageDataProvider* provider)
    : itemText_(itemText),
      name_(name), arguments_(arguments), context_(context), provider_(provider) {}

std::string FunctionCall::Arg(std::size_t position) const {
  if (position == 0 || position > arguments_.size()) {
    throw ExpressionArgumentError(std::string("the function '")
                                      .append(name_)
                                      .append("' reads argument ")
                                      .append(std::to_string(position))
                                      .append(" of a call with ")
                                      .append(std::to_string(arguments_.size()))
                                      .append(" arguments"));
  }
  return arguments_[position - 1]->Evaluate(&context_, provider_);
}

std::string FunctionCall::Optional(std::size_t position) const {
  return position >= 1 && position <= arguments_.size() ? Arg(position) : std::string();
}
