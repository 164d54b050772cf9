/*
 * Converts between bytes and Base64 text by packing three bytes into a 24-bit group and cutting it
 * into four six-bit values. Both decoders map characters through Base64Value, but treat its -1
 * differently: Base64Decode rejects the whole text, while Base64DecodeGroups reads zero bits.
 * Nothing is shared between calls except constant data.
 */
#include "platform/os/base64.h"

namespace os {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Base64Encode(const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  std::string text;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((count + 2) / 3 * 4);
  for (std::size_t i = 0; i < count; i += 3) {
    const std::size_t left = count - i;
    std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(in[i + 1]) << 8;
    if (left > 2) group |= in[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text, Base64Rules rules) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int inGroup = 0;     // characters of the group being read
  int padding = 0;     // "=" seen so far; only white space may follow them
  for (const char c : text) {
    if (rules.skipWhiteSpace && IsWhiteSpace(c)) continue;
    if (c == '=') {
      // Padding needs two or three characters before it and may not overfill the group: after
      // three, a second "=" makes 3 + 2 = 5 and fails.
      if (inGroup < 2 || inGroup + ++padding > 4) return std::nullopt;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding > 0) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++inGroup == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  if (inGroup == 1) return std::nullopt;
  if (inGroup > 0) {
    // With any "=" present the group must come to exactly four, whatever the rules say, so "QQ="
    // fails even where "QQ" passes.
    if (padding > 0 ? inGroup + padding != 4 : rules.requirePadding) return std::nullopt;
    if (inGroup == 2) {
      // Two characters hold 12 bits, of which the low 4 are dropped: "QQ" is 16 << 6 | 16 = 1040,
      // and 1040 >> 4 = 65. Three characters hold 18 bits and drop 2.
      bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(group >> 10));
      bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
  }
  return bytes;
}

std::size_t Base64DecodeGroups(std::string_view text, std::uint8_t* out, std::size_t capacity) {
  const auto bits = [](char c) {
    const int value = Base64Value(c);
    return static_cast<std::uint32_t>(value < 0 ? 0 : value);
  };
  std::size_t written = 0;
  for (std::size_t at = 0; at + 4 <= text.size(); at += 4) {
    const std::string_view group = text.substr(at, 4);
    const std::size_t count = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
    // `written` never exceeds `capacity`, so the subtraction cannot wrap; a group that does not
    // fit is left out whole.
    if (capacity - written < count) break;
    const std::uint32_t value =
        bits(group[0]) << 18 | bits(group[1]) << 12 | bits(group[2]) << 6 | bits(group[3]);
    out[written++] = static_cast<std::uint8_t>(value >> 16);
    if (count > 1) out[written++] = static_cast<std::uint8_t>(value >> 8);
    if (count > 2) out[written++] = static_cast<std::uint8_t>(value);
  }
  return written;
}

}  // namespace os
