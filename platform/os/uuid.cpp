/*
 * Creates, parses and prints 16-byte identifiers held in text order. Parse and ToString walk the
 * same 8-4-4-4-12 layout in opposite directions, and both conversions of the GUID layout share one
 * byte swap, which is its own inverse.
 */
#include "platform/os/uuid.h"

#include <uuid/uuid.h>

#include <algorithm>

#include "platform/os/hex_digits.h"

namespace os {
namespace {

// The GUID layout swaps the byte order of the first three fields (4, 2 and 2 bytes).
std::array<std::uint8_t, 16> SwapFieldOrder(const std::array<std::uint8_t, 16>& in) {
  // Bytes 00 11 22 33 44 55 66 77 become 33 22 11 00 55 44 77 66; the last eight stay as they are.
  std::array<std::uint8_t, 16> out = in;
  std::reverse(out.begin(), out.begin() + 4);
  std::reverse(out.begin() + 4, out.begin() + 6);
  std::reverse(out.begin() + 6, out.begin() + 8);
  return out;
}

}  // namespace

Uuid Uuid::NewRandom() {
  uuid_t raw;
  uuid_generate_random(raw);
  Uuid uuid;
  std::copy(raw, raw + 16, uuid.bytes_.begin());
  return uuid;
}

std::optional<Uuid> Uuid::Parse(std::string_view text) {
  // Only the braced form has 38 characters; without its braces it must pass the same checks as the
  // plain one.
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  Uuid uuid;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // Each group has an even number of digits, so a pair never straddles a dash and i + 1 stays
    // within the text. "4f" gives 4 * 16 + 15 = 79.
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    uuid.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return uuid;
}

Uuid Uuid::FromBytes(const std::array<std::uint8_t, 16>& bytes) {
  Uuid uuid;
  uuid.bytes_ = bytes;
  return uuid;
}

Uuid Uuid::FromWindowsBytes(const std::array<std::uint8_t, 16>& bytes) {
  return FromBytes(SwapFieldOrder(bytes));
}

std::array<std::uint8_t, 16> Uuid::WindowsBytes() const { return SwapFieldOrder(bytes_); }

std::string Uuid::ToString(Braces braces, Case letter_case) const {
  const char* digits = letter_case == Case::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  // 32 digits, 4 dashes and 2 braces.
  text.reserve(38);
  if (braces == Braces::kAround) text += '{';
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes_[i] >> 4];
    text += digits[bytes_[i] & 0x0F];
  }
  if (braces == Braces::kAround) text += '}';
  return text;
}

bool Uuid::IsNil() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace os
