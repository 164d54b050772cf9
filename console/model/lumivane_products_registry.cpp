/*
 * Loads the product catalogue from schema-checked XML and finds entries by index, identification
 * string, name or descriptor. LoadProducts fetches the two resources and hands their texts to
 * LoadProductsFrom, which appends the named entries in document order. Searches walk that order,
 * so the first match wins. Loading leaves the entries untranslated until Localize runs. One lock
 * covers creating and destroying the single registry, another the co-branding pointer.
 */
#include "console/model/lumivane_products_registry.h"

#include <optional>

#include "console/model/lumivane_product_descriptor.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/schema_cache.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/resources.h"

namespace {

// The co-branding seat is read from several threads, so the first use may come from any.
std::mutex productsRegistryLock;
// Owned by the two functions at the end and touched only under productsRegistryLock.
LumivaneProductsRegistry* productsRegistry = nullptr;

}  // namespace

// The partner product exists from the start, so its pointer is never null, but its data is read
// only by LoadHollimarManagerProduct.
LumivaneProductsRegistry::LumivaneProductsRegistry() : hollimar_(new HollimarManagerProductInfo()) {}

void LumivaneProductsRegistry::Localize(const ILanguageDataProvider* localizer) {
  for (const SharedPtr<LumivaneProductInfo>& product : products_) product->Localize(localizer);
}

int LumivaneProductsRegistry::LoadProducts() {
  // A missing schema returns before LoadProductsFrom could clear the list, so the old entries have
  // to go here.
  products_.clear();
  const std::optional<std::string_view> schema = os::FindOwnResource("XML", kSchemaResourceId);
  if (!schema) return kNoSchema;
  const std::optional<std::string_view> catalogue = os::FindOwnResource("XML", kCatalogueResourceId);
  // A missing catalogue is passed on as an empty text, so a faulty schema is still reported first.
  return LoadProductsFrom(*schema, catalogue ? *catalogue : std::string_view());
}

int LumivaneProductsRegistry::LoadProductsFrom(std::string_view schemaText,
                                               std::string_view catalogueText) {
  products_.clear();
  if (schemaText.empty()) return kNoSchema;
  xml::XmlDocument schemaDocument;
  schemaDocument.Create();
  // This parse only separates malformed XML (kBadSchema) from a schema that the cache rejects; the
  // cache is given the text, not this document.
  if (!schemaDocument.LoadXml(schemaText)) return kBadSchema;
  xml::XmlSchemaCache schemas;
  schemas.Create();
  try {
    schemas.Add("", schemaText);
  } catch (const xml::XmlError&) {
    // A schema that parses but does not compile cannot be registered.
    return kSchemaNotRegistered;
  }
  if (catalogueText.empty()) return kSchemaNotRegistered;
  xml::XmlDocument catalogue;
  catalogue.Create();
  // The schemas and the validation switch must be set before LoadXml, because validation happens
  // during the parse.
  catalogue.SetSchemas(schemas);
  catalogue.SetValidateOnParse(true);
  catalogue.SetResolveExternals(true);
  if (!catalogue.LoadXml(catalogueText)) return kCatalogueInvalid;
  const xml::XmlNodeList children = catalogue.GetRoot().GetChildNodes();
  // This counts child nodes, not products. A root whose children all lack a name after Load
  // passes, and the result is kLoaded with no entries.
  if (!children.IsValid() || children.GetCount() == 0) return kNoEntries;
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<LumivaneProductInfo> product(new LumivaneProductInfo());
    product->Load(children.GetItem(i));
    if (product->HasName()) AddProduct(product);
  }
  return kLoaded;
}

// Dropping null pointers here lets every loop over products_ use its entries unchecked. Duplicates
// are not refused; the searches return the earlier one.
void LumivaneProductsRegistry::AddProduct(const SharedPtr<LumivaneProductInfo>& product) {
  if (product.Get() != nullptr) products_.push_back(product);
}

SharedPtr<LumivaneProductInfo> LumivaneProductsRegistry::GetProduct(int index) const {
  // The negative test must precede the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= GetProductsCount()) return {};
  return products_[static_cast<std::size_t>(index)];
}

SharedPtr<LumivaneProductInfo> LumivaneProductsRegistry::GetDefaultProduct() const {
  for (const SharedPtr<LumivaneProductInfo>& product : products_) {
    if (product->GetName() == kDefaultProductName) return product;
  }
  return {};
}

SharedPtr<LumivaneProductInfo> LumivaneProductsRegistry::FindProductByIdentification(
    const std::string& text) const {
  // An entry without an identification string holds an empty one and would match an empty text, so
  // that case goes to the default product instead.
  if (!text.empty()) {
    for (const SharedPtr<LumivaneProductInfo>& product : products_) {
      if (EqualsIgnoringCase(product->GetIdentificationString(), text)) return product;
    }
  }
  return GetDefaultProduct();
}

SharedPtr<LumivaneProductInfo> LumivaneProductsRegistry::FindProductByName(const std::string& name) const {
  if (!name.empty()) {
    for (const SharedPtr<LumivaneProductInfo>& product : products_) {
      if (EqualsIgnoringCase(product->GetName(), name)) return product;
    }
  }
  return GetDefaultProduct();
}

SharedPtr<LumivaneProductInfo> LumivaneProductsRegistry::FindProduct(
    const SharedPtr<LumivaneProductDescriptor>& descriptor) const {
  // Unlike the two searches above, this one never falls back to the default product. A descriptor
  // with major version 0 finds nothing, even if it has a product.
  if (descriptor.Get() == nullptr || !descriptor->IsValid()) return {};
  const std::string name = descriptor->GetProductName();
  for (const SharedPtr<LumivaneProductInfo>& product : products_) {
    // Comparing names rather than pointers means a descriptor that still holds an entry from
    // before a reload gets the present one.
    if (EqualsIgnoringCase(product->GetName(), name)) return product;
  }
  return {};
}

SharedPtr<CobrandingProduct::CobrandingProductInfo> LumivaneProductsRegistry::GetCobrandingProduct()
    const {
  std::lock_guard<std::mutex> guard(cobrandingLock_);
  // The pointer is copied while the lock is held, so the caller's copy stays valid if another
  // thread replaces the product. The lock does not cover the object's contents.
  return cobranding_;
}

void LumivaneProductsRegistry::SetCobrandingProduct(
    const SharedPtr<CobrandingProduct::CobrandingProductInfo>& product) {
  std::lock_guard<std::mutex> guard(cobrandingLock_);
  cobranding_ = product;
}

void LumivaneProductsRegistry::LoadHollimarManagerProduct() { hollimar_->Load(); }

// The lock ends with the call but the reference lives on, so nobody may still be using the
// registry when it is released.
LumivaneProductsRegistry& GetLumivaneProductsRegistry() {
  std::lock_guard<std::mutex> guard(productsRegistryLock);
  if (productsRegistry == nullptr) productsRegistry = new LumivaneProductsRegistry();
  return *productsRegistry;
}

void ReleaseLumivaneProductsRegistry() {
  std::lock_guard<std::mutex> guard(productsRegistryLock);
  // Deleting a null pointer does nothing, so releasing before first use or twice is harmless. A
  // registry created afterwards starts without entries and must be loaded again.
  delete productsRegistry;
  productsRegistry = nullptr;
}
