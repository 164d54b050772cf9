#include "console/wizards/expressions/ternary_item.h"

#include "console/plugins/expressions/expression.h"
#include "foundation/values/text_compare.h"

ExpressionCondition::ExpressionCondition(const std::string& text) {
  const std::size_t at = text.find_first_of("=!");
  if (at == std::string::npos || at == 0) return;
  operator_ = text[at] == '=' ? kEqual : kNotEqual;
  left_.Reset(new Expression(text.substr(0, at)));
  if (at + 1 < text.size()) right_.Reset(new Expression(text.substr(at + 1)));
}

bool ExpressionCondition::Evaluate(IWizardExecutionContext* context,
                                   const ILanguageDataProvider* provider) const {
  if (operator_ == kNone || left_.Get() == nullptr || right_.Get() == nullptr) return false;
  const bool equal = EqualsIgnoringCase(left_->Evaluate(context, provider),
                                        right_->Evaluate(context, provider));
  return operator_ == kEqual ? equal : !equal;
}

ExpressionItemTernary::ExpressionItemTernary(const std::string& text) : ExpressionItem(text) {
  const std::size_t question = text.find('?');
  if (question == std::string::npos || question == 0) return;
  const std::size_t colon = text.find(':', question + 1);
  if (colon == std::string::npos) return;
  const std::string first = text.substr(question + 1, colon - question - 1);
  const std::string second = text.substr(colon + 1);
  if (first.empty() || second.empty()) return;
  condition_.Reset(new ExpressionCondition(text.substr(0, question)));
  first_.Reset(new Expression(first));
  second_.Reset(new Expression(second));
}

std::string ExpressionItemTernary::Evaluate(IWizardExecutionContext* context,
                                            const ILanguageDataProvider* provider) const {
  if (condition_.Get() == nullptr) return {};
  const SharedPtr<IExpression>& chosen = condition_->Evaluate(context, provider) ? first_ : second_;
  return chosen->Evaluate(context, provider);
}
