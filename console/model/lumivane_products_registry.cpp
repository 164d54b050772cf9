#include "console/model/lumivane_products_registry.h"

SharedPtr<CobrandingProduct::CobrandingProductInfo> LumivaneProductsRegistry::GetCobrandingProduct()
    const {
  std::lock_guard<std::mutex> guard(lock_);
  return cobranding_;
}

void LumivaneProductsRegistry::SetCobrandingProduct(
    const SharedPtr<CobrandingProduct::CobrandingProductInfo>& product) {
  std::lock_guard<std::mutex> guard(lock_);
  cobranding_ = product;
}

LumivaneProductsRegistry& GetLumivaneProductsRegistry() {
  static LumivaneProductsRegistry registry;
  return registry;
}
