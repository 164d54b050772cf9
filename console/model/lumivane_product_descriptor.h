#pragma once

#include <string>
#include <string_view>

#include "console/model/lumivane_product_info.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

// What the console knows of a server's product from the identification text the server sends
// when its control connection opens: version, build and platform, and the catalogue entry of
// the product. A server's connection holds one and saves it as the element "serverID"; a
// descriptor read from the configuration file holds only the product's name until
// RebindProduct attaches the entry. Shared through SharedPtr; one thread at a time.
class LumivaneProductDescriptor : public ISerializable {
 public:
  static constexpr const char* kElementName = "serverID";

  // Version 0.0, no product, empty texts.
  LumivaneProductDescriptor() = default;
  ~LumivaneProductDescriptor() override = default;
  LumivaneProductDescriptor(const LumivaneProductDescriptor&) = delete;
  LumivaneProductDescriptor& operator=(const LumivaneProductDescriptor&) = delete;

  // A descriptor from an identification text such as
  // " Lumivane Storage Service v8.0.0.1 (Build 1, [token], Linux)": the version after the
  // first " v" and a digit (not in the text's first or last ten characters), then the build
  // part "(Build ..., token, platform)", whose token names the product by its identification
  // string. "Quarlen" is the backup product; a text without a known product gives the default
  // product, and without a version the product's version. Any text is safe.
  static SharedPtr<LumivaneProductDescriptor> ParseIdentification(std::string_view text);

  SharedPtr<LumivaneProductInfo> GetProductInfo() const { return product_; }
  // The name of the product's catalogue entry; empty without a product.
  std::string GetProductName() const;
  int GetVersionMajor() const { return versionMajor_; }
  int GetVersionMinor() const { return versionMinor_; }
  const std::string& GetBuild() const { return build_; }
  const std::string& GetVersionInfo() const { return versionInfo_; }
  const std::string& GetPlatform() const { return platform_; }
  // It has a product and a major version other than 0.
  bool IsValid() const { return product_.Get() != nullptr && versionMajor_ != 0; }
  // Drops the product and sets both versions to 0; the texts stay.
  void Reset();
  // Resets, then takes the other's product, versions, build, version text and platform (not
  // the product name read from a file).
  void CopyFrom(const SharedPtr<LumivaneProductDescriptor>& other);
  // The product becomes the catalogue's entry of the name read from the file (the default
  // product for an empty or unknown name).
  void RebindProduct();
  static std::string GetElementName() { return kElementName; }

  // Appends "serverID" with its children to `owner`; nothing without a product or an owner.
  bool Save(const xml::XmlElement& owner) const override;
  // Reads a "serverID" element; the product stays as it was until RebindProduct.
  bool Load(const xml::XmlElement& element) override;

 private:
  int versionMajor_ = 0;
  int versionMinor_ = 0;
  SharedPtr<LumivaneProductInfo> product_;
  std::string productId_;
  std::string build_;
  std::string versionInfo_;
  std::string platform_;
};
