#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between the programs' UTF-8 text and UTF-16, the form of the COM boundary. The
// "ANSI code page" that the system converts wide text to is UTF-8 here, so these are also the
// conversions between "ANSI" and wide text. Pure functions, safe from any thread.
namespace os {

// What a conversion does with input that is not well-formed (a truncated, overlong or surrogate
// UTF-8 sequence, a code point above U+10FFFF, an unpaired UTF-16 surrogate).
enum class InvalidText {
  kReject,   // the conversion fails: std::nullopt, last error kErrorNoUnicodeTranslation (1113)
  kReplace,  // each maximal ill-formed part becomes U+FFFD
};

std::optional<std::u16string> Utf8ToUtf16(std::string_view text, InvalidText invalid);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, InvalidText invalid);
// Whether `text` is well-formed UTF-8: what Utf8ToUtf16 converts without a replacement.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace os
