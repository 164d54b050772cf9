#pragma once

#include <mutex>

#include "console/model/cobranding_product.h"
#include "foundation/memory/shared_ptr.h"

// The product catalogue's seat of the co-branding product: empty while the console runs
// without co-branding. The catalogue's loader places the product at start-up; any thread may
// read it.
class LumivaneProductsRegistry {
 public:
  LumivaneProductsRegistry() = default;
  LumivaneProductsRegistry(const LumivaneProductsRegistry&) = delete;
  LumivaneProductsRegistry& operator=(const LumivaneProductsRegistry&) = delete;

  // The co-branding product information, empty without co-branding.
  SharedPtr<CobrandingProduct::CobrandingProductInfo> GetCobrandingProduct() const;
  // Places (or, with an empty pointer, removes) the co-branding product.
  void SetCobrandingProduct(const SharedPtr<CobrandingProduct::CobrandingProductInfo>& product);

 private:
  mutable std::mutex lock_;
  SharedPtr<CobrandingProduct::CobrandingProductInfo> cobranding_;
};

// The process-wide product catalogue, created on first use.
LumivaneProductsRegistry& GetLumivaneProductsRegistry();
