#pragma once

#include <string>
#include <string_view>

// Conversions between the programs' UTF-8 text and the wide (UTF-16) text of the COM boundary.
// Ill-formed input never fails a conversion: each ill-formed part becomes U+FFFD. Pure
// functions; any thread.

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view bytes);

// The number of characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t Utf8CharacterCount(std::string_view bytes);
