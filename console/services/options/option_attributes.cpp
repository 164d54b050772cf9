#include "console/services/options/option_attributes.h"

#include <string>

#include "foundation/text/number_text.h"
#include "foundation/xml/element.h"

bool SetTextAttribute(const xml::XmlElement& element, std::string_view name,
                      std::string_view text) {
  xml::XmlElement target = element;
  return target.SetAttribute(name, text).IsValid();
}

bool SetUnsignedAttribute(const xml::XmlElement& element, std::string_view name, int32_t value) {
  return SetTextAttribute(element, name, UIntToString(static_cast<uint32_t>(value)));
}

bool SetSignedAttribute(const xml::XmlElement& element, std::string_view name, int32_t value) {
  return SetTextAttribute(element, name, IntToString(value));
}

bool SetFlagAttribute(const xml::XmlElement& element, std::string_view name, bool value) {
  return SetTextAttribute(element, name, value ? "1" : "0");
}

int32_t GetIntAttribute(const xml::XmlElement& element, std::string_view name,
                        int32_t defaultValue) {
  if (!element.HasAttribute(name)) return defaultValue;
  return static_cast<int32_t>(element.GetAttributeUInt(name, 0));
}
