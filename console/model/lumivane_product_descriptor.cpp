/*
 * Turns a server's identification text into product, version, build and platform, and fills gaps
 * from the products registry. Save and Load carry the same values through XML. Load restores only
 * the product's name, so RebindProduct has to follow once the registry has its products. Until
 * then GetProductName does not reflect the loaded name, but with no product bound Save still
 * writes it back.
 */
#include "console/model/lumivane_product_descriptor.h"

#include <vector>

#include "console/model/lumivane_products_registry.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

constexpr std::string_view kBackupIdentification = "Quarlen";
// A " v" this close to the end of the text is no version.
constexpr std::size_t kVersionTail = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text from `from` without the blanks, "[" and "]" at both ends.
std::string ProductToken(std::string_view token) {
  const auto strip = [](char c) { return c == ' ' || c == '[' || c == ']'; };
  while (!token.empty() && strip(token.front())) token.remove_prefix(1);
  while (!token.empty() && strip(token.back())) token.remove_suffix(1);
  return std::string(token);
}

}  // namespace

SharedPtr<LumivaneProductDescriptor> LumivaneProductDescriptor::ParseIdentification(
    std::string_view text) {
  SharedPtr<LumivaneProductDescriptor> d(new LumivaneProductDescriptor());
  LumivaneProductsRegistry& registry = GetLumivaneProductsRegistry();
  // This identification is the whole text and carries no version or build. It returns before the
  // steps at the end, so neither the default product nor a product's version is filled in.
  if (text == kBackupIdentification) {
    d->product_ = registry.FindProductByIdentification(std::string(text));
    return d;
  }
  bool parseBuild = !text.empty();
  std::size_t buildFrom = 0;
  if (parseBuild) {
    // Looks for " v" followed by a digit, passing over words such as " virtual". A match at the
    // very start does not count. The tail condition also guarantees that the character two places
    // on exists.
    for (std::size_t p = text.find(" v"); p != std::string_view::npos && p > 0 &&
                                          p + kVersionTail < text.size();
         p = text.find(" v", p + 1)) {
      if (!IsDigit(text[p + 2])) continue;
      const std::size_t dot = text.find('.', p);
      // A version without any dot after it stops the whole parse: the build, product and platform
      // in brackets are not read either, and the defaults below apply.
      if (dot == std::string_view::npos) {
        parseBuild = false;
        break;
      }
      d->versionMajor_ = StrToInt(text.substr(p + 2), 0);
      const std::size_t start = dot + 1;
      // The minor number runs to the next dot or, failing that, to the next blank: in "v8.2.1
      // (Build 77)" it is "2", and the search for the build starts at the second dot.
      std::size_t end = text.find('.', start);
      if (end == std::string_view::npos) end = text.find(' ', start);
      if (end != std::string_view::npos && end > 0) {
        d->versionMinor_ = StrToInt(text.substr(start, end - start), 0);
        buildFrom = end;
      } else {
        buildFrom = start;
      }
      break;
    }
  }
  if (parseBuild) {
    // Without a version the search starts at 0 and covers the whole text, so a build can be found
    // on its own.
    const std::size_t b = text.find(" (Build ", buildFrom);
    const std::size_t c = b == std::string_view::npos ? b : text.find(')', b);
    if (b != std::string_view::npos && b > 0 && c != std::string_view::npos) {
      std::vector<std::string> pieces;
      // Skipping two characters drops the blank and the bracket but keeps the word: " (Build 77,
      // [Pro], Linux)" gives the build "Build 77", the product token "Pro" and the platform
      // "Linux". The first piece therefore exists whenever this point is reached.
      SplitString(text.substr(b + 2, c - b - 2), pieces, ",");
      d->build_ = pieces[0];
      if (pieces.size() > 1) {
        const std::string token = ProductToken(pieces[1]);
        if (!token.empty()) d->product_ = registry.FindProductByIdentification(token);
      }
      if (pieces.size() > 2) d->platform_ = TrimWhiteSpace(pieces[2]);
    }
  }
  // Covers an empty text, a missing token and a token the registry does not know.
  if (d->GetProductName().empty()) d->product_ = registry.GetDefaultProduct();
  // A major number of 0 stands for no version read. Both numbers are then taken from the product,
  // so a parsed minor is not mixed with the product's major.
  if (d->versionMajor_ == 0 && d->product_.Get() != nullptr) {
    d->versionMajor_ = d->product_->GetVersionMajor();
    d->versionMinor_ = d->product_->GetVersionMinor();
  }
  return d;
}

std::string LumivaneProductDescriptor::GetProductName() const {
  return product_.Get() != nullptr ? product_->GetName() : std::string();
}

// Clears the product and the version numbers only; build, platform, version info and the
// remembered product name stay. CopyFrom with null therefore leaves those as they were.
void LumivaneProductDescriptor::Reset() {
  product_.Release();
  versionMajor_ = 0;
  versionMinor_ = 0;
}

void LumivaneProductDescriptor::CopyFrom(const SharedPtr<LumivaneProductDescriptor>& other) {
  Reset();
  if (other.Get() == nullptr) return;
  product_ = other->product_;
  productId_ = other->productId_;
  versionMajor_ = other->versionMajor_;
  versionMinor_ = other->versionMinor_;
  build_ = other->build_;
  versionInfo_ = other->versionInfo_;
  platform_ = other->platform_;
}

// Uses the name that Load remembered, so it belongs after Load.
void LumivaneProductDescriptor::RebindProduct() {
  product_ = GetLumivaneProductsRegistry().FindProductByName(productId_);
}

bool LumivaneProductDescriptor::Save(const xml::XmlElement& owner) const {
  // A product the catalogue does not (yet) know keeps the name the file gave it.
  const std::string productName = product_.Get() != nullptr ? product_->GetName() : productId_;
  if (!owner.IsValid() || productName.empty()) return false;
  xml::XmlElement parent = owner;
  xml::XmlElement element = parent.AppendChild(kElementName);
  if (!element.IsValid()) return false;
  const std::pair<const char*, std::string> children[] = {
      {"productID", productName}, {"versionMajor", IntToString(versionMajor_)},
      {"versionMinor", IntToString(versionMinor_)}, {"build", build_},
      {"versionInfo", versionInfo_}, {"platform", platform_}};
  // The texts go in as CDATA, so characters such as "&" or "<" in a server's build or platform
  // need no escaping.
  for (const auto& [name, text] : children) element.AppendChild(name).AppendCData(text);
  return true;
}

bool LumivaneProductDescriptor::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  productId_ = element.GetChildText("productID", "");
  // A missing child gives an empty text, for which 0 is passed as the fallback.
  versionMajor_ = StrToInt(element.GetChildText("versionMajor", ""), 0);
  versionMinor_ = StrToInt(element.GetChildText("versionMinor", ""), 0);
  build_ = element.GetChildText("build", "");
  versionInfo_ = element.GetChildText("versionInfo", "");
  platform_ = element.GetChildText("platform", "");
  return true;
}
