#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/cobranding_product.h"
#include "console/model/hollimar_manager_product.h"
#include "console/model/lumivane_product_info.h"
#include "foundation/memory/shared_ptr.h"

class ILanguageDataProvider;
class LumivaneProductDescriptor;

// The product catalogue: one entry per product that the managed servers may run, in catalogue
// order, read from the catalogue the console carries (resource 368, "XML") after it validated
// against the catalogue's schema (resource 360, "XML"). It also holds the co-branding product
// (empty while the console runs without co-branding) and the partner manager product.
//
// LoadProducts runs once on the start-up loader thread while the UI thread waits; afterwards
// the entries are only read (Localize re-translates them on the UI thread). The entries take no
// lock; the co-branding seat is guarded, so any thread may read it.
class LumivaneProductsRegistry {
 public:
  // LoadProducts's results.
  static constexpr int kLoaded = 0;
  static constexpr int kNoSchema = 1;
  static constexpr int kBadSchema = 2;
  static constexpr int kSchemaNotRegistered = 3;
  static constexpr int kCatalogueInvalid = 4;
  static constexpr int kNoEntries = -1;
  // The catalogue's resources.
  static constexpr unsigned kSchemaResourceId = 360;
  static constexpr unsigned kCatalogueResourceId = 368;
  // The default product, by its entry name (compared with case).
  static constexpr const char* kDefaultProductName = "Ferrowyn";

  LumivaneProductsRegistry();
  virtual ~LumivaneProductsRegistry() = default;
  LumivaneProductsRegistry(const LumivaneProductsRegistry&) = delete;
  LumivaneProductsRegistry& operator=(const LumivaneProductsRegistry&) = delete;

  // Translates every entry's texts through `localizer`, or the console's language when null.
  virtual void Localize(const ILanguageDataProvider* localizer);

  // Removes all entries, then loads the carried catalogue: kLoaded, or one of the failures
  // above, each of which leaves the registry without entries.
  int LoadProducts();
  // The same from the texts of a schema and a catalogue; kNoSchema for an empty schema text and
  // kSchemaNotRegistered for an empty catalogue text.
  int LoadProductsFrom(std::string_view schemaText, std::string_view catalogueText);
  void AddProduct(const SharedPtr<LumivaneProductInfo>& product);
  int GetProductsCount() const { return static_cast<int>(products_.size()); }
  // The entry at `index`; empty outside 0 .. count - 1.
  SharedPtr<LumivaneProductInfo> GetProduct(int index) const;
  // The first entry named "Ferrowyn"; empty when none.
  SharedPtr<LumivaneProductInfo> GetDefaultProduct() const;
  // The first entry whose identification string equals `text` ignoring case; the default
  // product for an empty text or when none matches.
  SharedPtr<LumivaneProductInfo> FindProductByIdentification(const std::string& text) const;
  // The first entry whose name equals `name` ignoring case; the default product for an empty
  // name or when none matches.
  SharedPtr<LumivaneProductInfo> FindProductByName(const std::string& name) const;
  // For a valid descriptor, the entry of its product's name (ignoring case); otherwise, and when
  // none matches, empty.
  SharedPtr<LumivaneProductInfo> FindProduct(const SharedPtr<LumivaneProductDescriptor>& descriptor) const;

  // The co-branding product information, empty without co-branding.
  SharedPtr<CobrandingProduct::CobrandingProductInfo> GetCobrandingProduct() const;
  // Places (or, with an empty pointer, removes) the co-branding product.
  void SetCobrandingProduct(const SharedPtr<CobrandingProduct::CobrandingProductInfo>& product);
  SharedPtr<HollimarManagerProductInfo> GetHollimarManagerProduct() const { return hollimar_; }
  // Asks the partner manager product to load itself (once, at start-up); the result is unused.
  void LoadHollimarManagerProduct();

 private:
  std::vector<SharedPtr<LumivaneProductInfo>> products_;
  mutable std::mutex cobrandingLock_;
  SharedPtr<CobrandingProduct::CobrandingProductInfo> cobranding_;  // guarded by cobrandingLock_
  SharedPtr<HollimarManagerProductInfo> hollimar_;
};

// The process-wide product catalogue, created on first use.
LumivaneProductsRegistry& GetLumivaneProductsRegistry();
// Destroys the catalogue (console exit); a later GetLumivaneProductsRegistry makes a new one.
void ReleaseLumivaneProductsRegistry();
