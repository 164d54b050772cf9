#pragma once

// Small text functions of the provider's model code. Pure functions, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace cimple {

// The first 64 characters of `text` (UTF-8; a character is never cut), ASCII letters lowered
// and every underscore among them a hyphen: the form target aliases are made of.
std::string StringToLower(std::string_view text);

// The leading decimal digits of `text` as an unsigned 64-bit number: 0 when it starts with none,
// the largest number when they pass its range.
uint64_t TextToNumber(std::string_view text);

// False for an empty text and for a text holding a backslash or a slash.
bool IsValidElementName(std::string_view name);

}  // namespace cimple
