#include "console/services/branding/resource_module.h"

#include "console/model/lumivane_products_registry.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/images/image_manager.h"

const os::DynamicLibrary* GetResourceModule() {
  const SharedPtr<CobrandingProduct::CobrandingProductInfo> product =
      GetLumivaneProductsRegistry().GetCobrandingProduct();
  if (product.Get() == nullptr) return nullptr;
  const os::DynamicLibrary* library = product->GetResourceLibrary();
  return library != nullptr && library->IsOpen() ? library : nullptr;
}

ui::Image LoadAppIcon(uint32_t iconId, int width, int height) {
  (void)height;  // icons are square: the width names the picture
  const os::DynamicLibrary* module = GetResourceModule();
  const auto load = [module](const os::ResourceKey& key) {
    return module != nullptr ? ui::LoadPngResource(*module, key) : ui::LoadPngResource(key);
  };
  ui::Image icon = load(ui::IconResourceKey(iconId, width, ""));
  if (icon.IsNull()) icon = load(ui::IconResourceKey(iconId, std::nullopt, ""));
  // The console's own icons partly come from the icon theme; a co-branded module's do not.
  if (icon.IsNull() && module == nullptr) icon = ui::ResourceIcons().Get(iconId, width);
  return icon;
}
