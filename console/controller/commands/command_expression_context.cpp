#include "console/controller/commands/command_expression_context.h"

#include <stdexcept>

namespace {

[[noreturn]] void NoGenericParameter(int index) {
  throw std::out_of_range(std::string("a console command has no generic parameter ")
                              .append(std::to_string(index)));
}

}  // namespace

void CommandExpressionContext::GetGenericParameterInfo(int index, std::string&, std::string&,
                                                       std::string&) const {
  NoGenericParameter(index);
}

std::string CommandExpressionContext::GetGenericParameterGroup(int index) const {
  NoGenericParameter(index);
}

std::string CommandExpressionContext::GetGenericParameterName(int index) const {
  NoGenericParameter(index);
}

bool CommandExpressionContext::IsGenericParameterNotLocalAt(int index) const {
  NoGenericParameter(index);
}

void CommandExpressionContext::Dump(std::string& text) const {
  for (int i = 0; i < context_.GetParametersCount(); ++i) {
    text.append(context_.GetParameterName(i)).append(" = ***\n");
  }
}
