#pragma once

#include <cstdint>
#include <string_view>

namespace xml {
class XmlElement;
}

// How the options sections keep numbers in attributes. Integers are written as unsigned decimal
// unless a field is written signed, so -1 is written "4294967295". They are read so that such a
// text reads back as the value that was written: a text that is no number gives 0, a missing
// attribute the caller's default, and a decimal up to 4294967295 (or with a leading minus) is
// taken modulo 2^32 as a signed 32-bit value.

// Writes `value` in unsigned decimal; answers whether the attribute was made.
bool SetUnsignedAttribute(const xml::XmlElement& element, std::string_view name, int32_t value);
// Writes `value` in signed decimal; answers whether the attribute was made.
bool SetSignedAttribute(const xml::XmlElement& element, std::string_view name, int32_t value);
// Writes `text`; answers whether the attribute was made.
bool SetTextAttribute(const xml::XmlElement& element, std::string_view name,
                      std::string_view text);
// Writes "1" or "0"; answers whether the attribute was made.
bool SetFlagAttribute(const xml::XmlElement& element, std::string_view name, bool value);

int32_t GetIntAttribute(const xml::XmlElement& element, std::string_view name,
                        int32_t defaultValue);
