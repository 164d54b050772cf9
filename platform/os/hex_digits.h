#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The value of one hexadecimal digit, for the decoders of hexadecimal texts ("0x" values,
// "%XX" escapes, GUIDs), and bytes as such a text. Pure functions; any thread.
namespace os {

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `size` bytes as lower-case hexadecimal digits, two a byte.
inline std::string LowerHexText(const uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace os
