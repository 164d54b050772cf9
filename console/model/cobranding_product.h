#pragma once

#include <string>

namespace os {
class DynamicLibrary;
}

// What the console asks of a co-branding product: a partner product whose resource library
// brings its own support address and phrases that override every language.
namespace CobrandingProduct {

// The co-branding information of the product catalogue. Implementations are immutable once
// loaded, so any thread may read them.
class CobrandingProductInfo {
 public:
  virtual ~CobrandingProductInfo() = default;
  // True when the co-branding information loaded completely.
  virtual bool IsValid() const = 0;
  // The co-branding product's support page address.
  virtual std::string GetSupportAddress() const = 0;
  // True, with `text` set, when its own phrase table holds `key`; false and `text` untouched
  // otherwise.
  virtual bool LookupPhrase(const std::string& key, std::string& text) const = 0;
  // The product's loaded resource library, which carries its branding (icons); null when it
  // brings none or it is not loaded.
  virtual const os::DynamicLibrary* GetResourceLibrary() const { return nullptr; }
};

}  // namespace CobrandingProduct
