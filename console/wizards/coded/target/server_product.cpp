/*
 * Picks the product whose branding a wizard shows, preferring that of the connected server, and
 * puts its header pictures on the sheet.
 */
#include "console/wizards/coded/target/server_product.h"

#include "console/model/connection.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/sheet/wizard_form_template.h"

SharedPtr<LumivaneProductInfo> ProductOfWizardServer(const WizardExecutionContext& context) {
  if (const SharedPtr<Connection>& connection = context.GetConnection(); connection.Get() != nullptr) {
    if (SharedPtr<LumivaneProductInfo> product =
            GetLumivaneProductsRegistry().FindProduct(connection->GetProductDescriptor());
        product.Get() != nullptr) {
      return product;
    }
  }
  // Reached without a connection and also when the registry does not find the connection's
  // descriptor.
  return context.GetProductInfo();
}

void ShowProductHeader(WizardFormTemplate& sheet, const LumivaneProductInfo* product) {
  if (product == nullptr) return;
  // A picture the product lacks is skipped, so the sheet keeps the one it has.
  if (!product->GetWizardHeaderImage().IsNull()) sheet.SetHeaderImage(product->GetWizardHeaderImage());
  if (!product->GetWizardHeaderIcon().IsNull()) sheet.SetHeaderIcon(product->GetWizardHeaderIcon());
}
