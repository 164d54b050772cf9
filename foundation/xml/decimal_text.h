#pragma once

#include <cstdint>
#include <string_view>

namespace xml::detail {

// The C library's decimal conversions as the XML readers use them (internal to the XML layer):
// leading blanks and one sign are accepted, reading stops at the first other character, a text
// without digits gives 0. None raises.

// Saturated at the signed 32-bit limits.
int32_t DecimalToInt32(std::string_view text);
// Saturated at the signed 64-bit limits.
int64_t DecimalToInt64(std::string_view text);
// A leading minus negates the value modulo 2^32; a magnitude above 4294967295 gives 4294967295.
uint32_t DecimalToUInt32(std::string_view text);

}  // namespace xml::detail
