// printf-style formatting of the library's error texts into a new BSTR.
#pragma once

#include "platform/com/bstr.h"

namespace lumivanex {

// The most characters (UTF-16 units) a formatted text keeps: the 512-character buffer of the
// original, its terminator left out.
inline constexpr std::size_t kFormattedTextLimit = 511;

// Formats with the C library's conversions (UTF-8 arguments for %s) and returns a new BSTR that
// the caller owns, cut after kFormattedTextLimit characters (never inside a surrogate pair);
// std::bad_alloc when memory runs out.
BSTR FormatBSTR(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lumivanex
