#pragma once

// Small text functions of the provider's model code. Pure functions, any thread.

#include <string>
#include <string_view>

namespace cimple {

// The first 64 characters of `text` (UTF-8; a character is never cut), ASCII letters lowered
// and every underscore among them a hyphen: the form target aliases are made of.
std::string StringToLower(std::string_view text);

// False for an empty text and for a text holding a backslash or a slash.
bool IsValidElementName(std::string_view name);

}  // namespace cimple
