#pragma once

// Small text functions of the provider's model code. Pure functions, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace cimple {

// The most characters of a name StringToLower keeps: the longest name a new volume may have.
inline constexpr size_t kLowerCharacters = 64;

// The first 64 characters of `text` (UTF-8; a character is never cut), ASCII letters lowered
// and every underscore among them a hyphen: the form target aliases are made of.
std::string StringToLower(std::string_view text);

// The leading decimal digits of `text` as an unsigned 64-bit number: 0 when it starts with none,
// the largest number when they pass its range.
uint64_t TextToNumber(std::string_view text);

// Turns the configured text of an ALUA flag into the form the mirrored-device creation sends:
// "1" for a decimal integer below 1, "0" for one of 1 or more. False, `text` untouched, when it
// is no decimal integer (an optional sign and digits only).
bool InvertFlagText(std::string* text);

// True for a name of ASCII letters, digits, "-", "_" and "." only: a volume's name becomes the
// base name of its image file, a target alias and a value of the control protocol, so a path
// separator, a quote, a space or a control character has no place in it. False when empty.
bool IsValidElementName(std::string_view name);

}  // namespace cimple
