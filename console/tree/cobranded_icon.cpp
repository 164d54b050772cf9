#include "console/tree/cobranded_icon.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/model/cobranding_product.h"
#include "console/model/lumivane_products_registry.h"
#include "platform/os/resources.h"
#include "platform/ui/images/image.h"

bool LoadCobrandedIcon(int id, ui::Image& icon) {
  const SharedPtr<CobrandingProduct::CobrandingProductInfo> product =
      GetLumivaneProductsRegistry().GetCobrandingProduct();
  if (product.Get() == nullptr || !product->IsValid()) return false;
  icon = ui::Image();
  if (const os::DynamicLibrary* library = product->GetResourceLibrary()) {
    const std::optional<std::string_view> bytes =
        os::FindLibraryResource(*library, "ICON", static_cast<std::uint32_t>(id));
    if (bytes) {
      icon = ui::Image::Decode(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    }
  }
  return true;
}
