/*
 * Rewrites and checks names, numbers and flags byte by byte, with plain ASCII ranges in place of
 * the locale's character functions, so results do not change with the locale.
 */
#include "cim_provider/core/text_functions.h"

#include <algorithm>

namespace cimple {
namespace {

// UTF-8 continuation bytes have the top bits 10: 0xC3 starts a character, 0x89 continues one.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string StringToLower(std::string_view text) {
  std::string lower;
  size_t characters = 0;
  for (const char byte : text) {
    // The 65th starting byte ends the loop, by which time all bytes of the 64th character are
    // copied.
    if (StartsCharacter(byte) && ++characters > kLowerCharacters) break;
    if (byte == '_') {
      lower.push_back('-');
    } else if (byte >= 'A' && byte <= 'Z') {
      lower.push_back(static_cast<char>(byte - 'A' + 'a'));
    } else {
      lower.push_back(byte);
    }
  }
  return lower;
}

uint64_t TextToNumber(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, which would wrap. After 1844674407370955161 a 5 still fits and
    // gives the largest number; a 6 does not.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

bool IsValidElementName(std::string_view name) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  };
  return !name.empty() && std::all_of(name.begin(), name.end(), allowed);
}

bool InvertFlagText(std::string* text) {
  std::string_view digits = *text;
  const bool negative = !digits.empty() && digits.front() == '-';
  // One sign is taken off: "+-1" leaves "-1" and "-" leaves nothing, and both are refused below.
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // Read by its digits, so a number past any integer's range is still below or above 1.
  const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
  *text = negative || zero ? "1" : "0";
  return true;
}

}  // namespace cimple
