#pragma once

#include <string>

#include "console/plugins/expressions/device_expression.h"
#include "console/plugins/expressions/expression_item_text.h"

// [%key%]: the text of the message key through the provider; the key itself without one.
class ExpressionItemLocalizedText : public ExpressionItemText {
 public:
  using ExpressionItemText::ExpressionItemText;
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;
};

// [$name$]: the value of the context's parameter; the name itself without a context.
class ExpressionItemFieldValue : public ExpressionItem {
 public:
  using ExpressionItem::ExpressionItem;
  std::string Evaluate(IWizardExecutionContext* context,
                       const ILanguageDataProvider* provider) const override;
};

// [^name^] of a device expression: the device's parameter; the name itself without a device.
class DeviceExpressionItemPropertyValue : public DeviceExpressionItem {
 public:
  using DeviceExpressionItem::DeviceExpressionItem;
  std::string Evaluate(const IParameters* device) const override;
};
