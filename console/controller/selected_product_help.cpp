#include "console/controller/selected_product_help.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "foundation/values/text_compare.h"

std::string SelectedProductHelpFile() {
  ConsoleFrontController* controller = GetFrontController();
  IConsoleTreeViewController* tree = controller != nullptr ? controller->GetTreeViewController() : nullptr;
  const SharedPtr<SnapinItem> selected = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  const Connection* connection = selected.Get() != nullptr ? selected->GetConnection().Get() : nullptr;
  const SharedPtr<LumivaneProductDescriptor> descriptor =
      connection != nullptr ? connection->GetProductDescriptor() : SharedPtr<LumivaneProductDescriptor>();
  const SharedPtr<LumivaneProductInfo> product =
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
  std::string file = product.Get() != nullptr ? product->GetHelpFile() : std::string();
  if (file.size() >= 4 && EqualsIgnoringCase(std::string_view(file).substr(file.size() - 4), ".chm")) {
    file.resize(file.size() - 4);
  }
  return file;
}
