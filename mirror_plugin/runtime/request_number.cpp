/*
 * Reads an unsigned number from text strictly: every character must be a digit of the base, so
 * signs, spaces and trailing text yield no value, as does a number above the caller's limit.
 */
#include "mirror_plugin/runtime/request_number.h"

namespace duplane {
namespace {

// The value of one digit in `base`, or -1.
int DigitValue(char c, uint32_t base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

}  // namespace

std::optional<uint64_t> ReadRequestNumber(const char* text, uint64_t largest,
                                          NumberNotation notation) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  uint32_t base = 10;
  const char* digits = text;
  // In C notation "010" is 8 and "0x1F" is 31, while a lone "0" stays decimal.
  if (notation == NumberNotation::kC && text[0] == '0' && text[1] != '\0') {
    if (text[1] == 'x' || text[1] == 'X') {
      base = 16;
      digits = text + 2;
    } else {
      base = 8;
      digits = text + 1;
    }
  }
  // Refuses a bare "0x".
  if (*digits == '\0') return std::nullopt;
  uint64_t value = 0;
  for (const char* at = digits; *at != '\0'; ++at) {
    const int digit = DigitValue(*at, base);
    // Checking the digit against the limit keeps the subtraction below from wrapping.
    if (digit < 0 || static_cast<uint64_t>(digit) > largest) return std::nullopt;
    // Tests before multiplying, so value can't overflow. With a limit of 255, "256" stops at its
    // last digit: 25 exceeds (255 - 6) / 10 = 24.
    if (value > (largest - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace duplane
