#include "console/wizards/expressions/wizard_expression_items.h"

#include "console/plugins/expressions/expression_parser.h"
#include "console/wizards/expressions/function_item.h"
#include "console/wizards/expressions/ternary_item.h"
#include "console/wizards/expressions/value_items.h"

namespace {

class WizardItemFactory : public IExpressionItemFactory {
 public:
  SharedPtr<ExpressionItem> MakeItem(ExpressionTokenKind kind, const std::string& body) const override {
    switch (kind) {
      case kTokenLocalizedText: return SharedPtr<ExpressionItem>(new ExpressionItemLocalizedText(body));
      case kTokenFieldValue: return SharedPtr<ExpressionItem>(new ExpressionItemFieldValue(body));
      case kTokenTernary: return SharedPtr<ExpressionItem>(new ExpressionItemTernary(body));
      case kTokenFunction: return SharedPtr<ExpressionItem>(new ExpressionItemFunction(body));
      default: return {};
    }
  }
  SharedPtr<DeviceExpressionItem> MakeDeviceReference(const std::string& name) const override {
    return SharedPtr<DeviceExpressionItem>(new DeviceExpressionItemPropertyValue(name));
  }
};

}  // namespace

void InstallWizardExpressionItems() {
  static const WizardItemFactory factory;
  InstallExpressionItemFactory(&factory);
}
