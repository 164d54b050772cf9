#pragma once

#include <string>

#include "console/plugins/expressions/expression_item.h"

// Literal text, written as plain text or as ['text']: its value is the text as written.
class ExpressionItemText : public ExpressionItem {
 public:
  using ExpressionItem::ExpressionItem;
  bool IsConstant() const override { return true; }
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;
};

// A size written as [*number unit*] with the unit MB, GB or TB (upper case): its value is the
// number of bytes in decimal. Without a context, with another unit, or when the bytes do not fit
// a signed 64-bit number (an MB number beyond the 32-bit range included), the value is empty.
class ExpressionItemSize : public ExpressionItem {
 public:
  using ExpressionItem::ExpressionItem;
  bool IsConstant() const override { return true; }
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;
};
