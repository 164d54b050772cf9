// Sizes as the automation library reads them from server replies and shows them to scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivanex {

// Size units, each 1024 times the one before.
enum SizeUnit : int {
  kSizeBytes = 0,
  kSizeKilobytes = 1,
  kSizeMegabytes = 2,
  kSizeGigabytes = 3,
  kSizeTerabytes = 4,
};

// "B", "KB", "MB", "GB", "TB"; the empty text for any other unit.
std::string SizeUnitText(int unit);

// A size whose last character is its unit, in megabytes: the rest of the text is read as a
// signed decimal number (leading blanks and a sign allowed, reading stops at the first other
// character, no digits give 0, a number beyond 64 bits gives 0). Unit "M": the number; "K": the
// number / 1024; any other capital letter: 0; any other character (a lower-case letter, a digit):
// bytes, the number / 1048576. Divisions truncate. The empty text gives 0.
int64_t ParseSizeToMB(std::string_view text);

// `value` in unit `from` expressed in unit `to`. To a larger unit it is rounded to hundredths:
// up, unless it lies less than 0.001 above a hundredth; to a smaller unit it is multiplied out.
double ScaleSizeUnit(uint64_t value, int to, int from);

// The display text of ScaleSizeUnit: two decimals for terabytes; otherwise one decimal, left
// out when it is 0; the point written as `decimalSeparator` ("," when that is empty); with
// `withUnit` a blank and SizeUnitText(to) follow.
std::string FormatSize(uint64_t value, int to, int from, bool withUnit,
                       std::string_view decimalSeparator);
// The same with the user's decimal separator (GetDecimalSeparator).
std::string FormatSize(uint64_t value, int to, int from, bool withUnit);

}  // namespace lumivanex
