/*
 * Holds the parsed items of a text and joins their values on request. The items are fixed by the
 * constructor, while each evaluation replaces the stored last value.
 */
#include "console/plugins/expressions/expression.h"

#include "console/controller/operations/wizard_execution_context.h"
#include "console/plugins/expressions/expression_item.h"
#include "console/plugins/expressions/expression_parser.h"
#include "foundation/logging/log_sink.h"

Expression::Expression() : items_(new Items) {}

Expression::Expression(const std::string& text) : items_(ExpressionParser::Parse(text)) {}

Expression::~Expression() = default;

bool Expression::IsConstant() const {
  return items_->size() == 1 && items_->front()->IsConstant();
}

// Text parsed from "" holds one empty text item, so it is not empty in this sense; a
// default-constructed expression is.
bool Expression::IsEmpty() const { return items_->empty(); }

std::string Expression::Evaluate(IWizardExecutionContext* context,
                                 const ILanguageDataProvider* provider) {
  if (provider == nullptr && context != nullptr) provider = context->GetLanguageDataProvider();
  std::string value;
  try {
    for (const SharedPtr<ExpressionItem>& item : *items_) value += item->Evaluate(context, provider);
  } catch (const ExpressionArgumentError& error) {
    ProcessLogSink().Error(std::string("Expression evaluation abandoned: ").append(error.what()));
    // Drops the values joined before the failing item, so no partial text is returned or stored as
    // the last value.
    value.clear();
  }
  lastValue_ = value;
  return value;
}
