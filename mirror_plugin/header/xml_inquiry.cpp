#include <algorithm>
#include <cstring>

#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_element_kinds.h"

namespace duplane {
namespace {

constexpr size_t kSerialTextLimit = 31;
constexpr uint8_t kExtendedNaa = 6;  // high four bits of an NAA identifier of 16 bytes

template <size_t N>
void CopyText(char (&field)[N], const std::optional<std::string>& text, size_t limit = N) {
  if (!text) return;
  std::memcpy(field, text->data(), std::min({text->size(), limit, N}));
}

template <size_t N>
std::string FixedText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

InquiryRecord ReadInquiry(XmlNode* owner, bool add_missing_ids) {
  InquiryRecord record{};
  XmlNode* inquiry = FirstChildElement(owner, "inquiry");
  if (inquiry == nullptr) return record;
  CopyText(record.serial, NodeText(FirstChildElement(inquiry, "serial_id")), kSerialTextLimit);
  XmlNode* vendor = FirstChildElement(inquiry, "vendor");
  XmlNode* product = FirstChildElement(inquiry, "product");
  if (add_missing_ids) {
    if (vendor != nullptr) GetOrCreateAttribute(vendor, "id");
    if (product != nullptr) {
      GetOrCreateAttribute(product, "id");
      GetOrCreateAttribute(product, "revision");
    }
  }
  CopyText(record.vendor, AttributeText(vendor, "id"));
  if (const auto product_id = AttributeText(product, "id")) {
    std::memset(record.product, ' ', sizeof record.product);
    CopyText(record.product, product_id);
  }
  CopyText(record.revision, AttributeText(product, "revision"));
  if (const auto eui = NodeText(FirstChildElement(inquiry, "eui_64"))) {
    uint8_t bytes[16];
    ParseHex(eui->c_str(), bytes);
    std::memcpy(record.eui64, bytes, 8);
  } else if (const auto naa = NodeText(FirstChildElement(inquiry, "naa_id"))) {
    ParseHex(naa->c_str(), record.naa);
  }
  return record;
}

int WriteInquiry(XmlNode* owner, const InquiryRecord& record) {
  XmlNode* inquiry = FindOrAppendChild(owner, "inquiry");
  if (inquiry == nullptr) return -1;
  RemoveContentChildren(inquiry);
  XmlNode* serial = AppendChildElement(inquiry, "serial_id");
  XmlNode* vendor = AppendChildElement(inquiry, "vendor");
  XmlNode* product = AppendChildElement(inquiry, "product");
  const bool has_eui = record.eui64[0] != 0;
  XmlNode* identifier = AppendChildElement(inquiry, has_eui ? "eui_64" : "naa_id");
  if (serial == nullptr || vendor == nullptr || product == nullptr || identifier == nullptr) {
    return DiscardElement(inquiry);
  }
  const size_t naa_length = (record.naa[0] >> 4) == kExtendedNaa ? 16 : 8;
  const std::string hex =
      has_eui ? FormatHex({record.eui64, 8}) : FormatHex({record.naa, naa_length});
  if (SetNodeText(serial, FixedText(record.serial)) != 0 ||
      SetAttributeText(vendor, "id", FixedText(record.vendor)) != 0 ||
      SetAttributeText(product, "id", FixedText(record.product)) != 0 ||
      SetAttributeText(product, "revision", FixedText(record.revision)) != 0 ||
      SetNodeText(identifier, hex) != 0) {
    return DiscardElement(inquiry);
  }
  return 0;
}

}  // namespace duplane
